/*
 * Builds the help texts of loomcut-cli from blocks that the commands share, so that an option used
 * by several commands is described once. cliHelp picks the blocks for one command or joins them
 * all, and cliUsage gives the bare synopsis. The functions keep no state and only return text;
 * printing is the caller's part. Option names, ranges and defaults are written out by hand here,
 * so a change to an option's behaviour needs the matching change in these strings.
 */
#include "CliHelp.h"
#include "CliOutput.h"

// Has no blank line in front and ends with a line break, so it can stand alone or be followed by a
// section. In the lines for still and grade, [GRADE] stands for the options that gradeSection
// explains.
QString cliUsage() {
    return CliText::tr(
        "Usage: loomcut-cli probe FILE...\n"
        "       loomcut-cli convert [OPTIONS] FILE|FOLDER|-...\n"
        "       loomcut-cli still FILE --at SECONDS --output OUT.png [--width N] [--overwrite] [--lut FILE]\n"
        "                         [GRADE]\n"
        "       loomcut-cli grade IMAGE --output OUT.png [--overwrite] [--lut FILE] [GRADE]\n"
        "       loomcut-cli --help | --version\n");
}

namespace {

// Each section starts with an empty line and ends with a line break, which lets cliHelp join them
// in different orders with one blank line between. Keep both ends when editing. This one appears
// only in the full help; the list of JSON fields for probe is also written out in cliHelp, so a
// changed field has to be looked up in both places.
QString commandsSection() {
    return CliText::tr(
        "\n"
        "Commands:\n"
        "  probe FILE...        One line of JSON per file on standard output: schema, file, duration,\n"
        "                       width, height, codecName, pixFmt, fps, hasAudio, durationSource,\n"
        "                       nominalFps, averageFps, timecode, audioTracks, bitDepth, interlaced,\n"
        "                       colour (what is done with HDR and the like), or the error.\n"
        "  convert FILE...      Adds the files as a drop on the window would (a .cube or other LUT\n"
        "                       becomes the LUT, a .png or .svg the watermark, a folder brings the\n"
        "                       videos in it), probes the clips and converts every clip into a graded\n"
        "                       MP4 in the output folder. \"-\" reads more paths from standard input.\n"
        "  still FILE           Writes the preview still of a clip at a time as a graded PNG or\n"
        "                       JPEG.\n"
        "  grade IMAGE          Grades a PNG or JPEG with the preview's grade and writes a PNG or\n"
        "                       JPEG.\n"
        "Each command lists its own options with COMMAND --help.\n");
}

// Shared by convert, still and grade, which is why the heading names them: in the full help it is
// the only hint to which commands these options belong. Descriptions begin after 23 characters
// here and in the other sections, so that the columns line up across joined blocks.
QString gradeSection() {
    return CliText::tr("\n"
                       "Grade options (convert, still, grade):\n"
                       "  --lut FILE           LUT file (.cube, .3dl, .m3d, .csp, .spi3d); one per run\n"
                       "  --exposure EV        exposure change in stops, -3 to 3 (default 0)\n"
                       "  --contrast F         contrast factor, 0 to 3 (default 1)\n"
                       "  --saturation F       saturation factor, 0 to 3 (default 1)\n"
                       "  --temperature T      white balance, -250 (cooler) to 250 (warmer) (default 0)\n");
}

// Goes with convert alone and also covers its inputs, resumed runs and output. By the trim rule as
// worded, --in 5 --out 20 on a 10 s clip means 5 to 10, while --in 5 --out 5.1 leaves 0.1 s, under
// the 0.12 s minimum. What cannot go with --combine is said at --keep-going and at --overwrite,
// not at --combine itself, so a change to those rules touches both entries. Here --output names a
// folder and --overwrite chooses between replacing and a numbered name; imageSection gives both
// options other meanings.
QString convertSection() {
    return CliText::tr(
        "\n"
        "Convert options:\n"
        "  --output DIR         folder for the converted files (default: Videos/Loomcut)\n"
        "  --in S, --out S      trim every clip to start at S and end at S seconds, 0 or more;\n"
        "                       the in point must lie before the out point and the clip's end,\n"
        "                       leaving at least 0.12 s (an out point past the end means the end)\n"
        "  --codec h264|hevc    video codec (default hevc)\n"
        "  --quality high|balanced|small   bitrate preset (default high)\n"
        "  --encoder software|nvenc|vaapi  use that encoder, or stop with the reason when this\n"
        "                       machine cannot (default: NVENC, else VA-API, else software, as\n"
        "                       this machine has them)\n"
        "  --remove-audio       leave the audio out\n"
        "  --keep-hdr           with HEVC, PQ and HLG clips keep their HDR instead of becoming SDR\n"
        "  --combine            join the converted clips into one video\n"
        "  --keep-going         when a clip fails, convert the others (default: the run ends);\n"
        "                       not with --combine\n"
        "  --watermark FILE     PNG or SVG drawn over every clip; one per run\n"
        "  --wm-x F, --wm-y F   its top-left corner as fractions of the frame, 0 to 1\n"
        "  --wm-width F         its width as a fraction of the frame width, 0.05 to 0.8\n"
        "  --wm-opacity F       its opacity, 0.05 to 1\n"
        "                       (placement values are corrected to keep the watermark in the frame)\n"
        "  --jobs N             convert N clips at once, 1 to 16 (default: as many as the cores\n"
        "                       this program may use keep busy for clips of that size)\n"
        "  --pieces N           convert a long clip as N pieces side by side, 1 to 16; 1 converts\n"
        "                       each clip in one ffmpeg (default: from the cores the clips at once\n"
        "                       leave over and the clip's length)\n"
        "  --dry-run            probe, then print the run as a script for sh instead of running it:\n"
        "                       its commands never replace a file, its status lines are comments;\n"
        "                       working files that they read are kept in a folder named on\n"
        "                       standard error\n"
        "\n"
        "Inputs:\n"
        "  -                    read paths from standard input, one a line or NUL-separated\n"
        "  --files-from FILE    read paths from FILE the same way (- for standard input)\n"
        "  --recursive          a folder also brings the videos of its subfolders\n"
        "\n"
        "Runs that resume:\n"
        "  --skip-existing      leave out a clip whose output (NAME_graded.mp4) is already there whole\n"
        "  --overwrite          replace such a file once the new one is whole (without it the new\n"
        "                       file gets a numbered name); neither goes with --combine\n"
        "\n"
        "Output:\n"
        "  --json               one JSON line per clip as it ends and a summary on standard output\n"
        "                       (the status line then goes to standard error)\n"
        "  --manifest FILE      append the same JSON lines to FILE\n"
        "  -q, --quiet          print only errors and the summary\n"
        "  -v, --verbose        also print every ffmpeg and ffprobe command\n"
        "Progress goes to standard error: a bar on a terminal; elsewhere (a pipe, a log, TERM=dumb)\n"
        "a line per clip when it starts and ends and every 10 s between.\n"
        "After a stop or a failure the command that converts the rest is printed.\n");
}

// Still and grade share this block, so options that grade does not take are marked "still only"
// instead of being left out of its help. The note that an input is never replaced agrees with
// outputProblem in CliFiles, which checks the inputs before it looks at the overwrite flag.
QString imageSection() {
    return CliText::tr(
        "\n"
        "Still and grade options:\n"
        "  --at SECONDS         time of the frame, 0 or more and before the clip's end (required;\n"
        "                       still only)\n"
        "  --width N            width of the still in pixels, 2 to 4096 (default 1280; still only)\n"
        "  --output OUT.png     the picture to write (required): PNG, or JPEG for a .jpg or .jpeg\n"
        "                       name\n"
        "  --overwrite          replace a file already at OUT (never one of the inputs)\n");
}

// Ends every help text. The stop codes follow exitStoppedBy in CliCommands.h, which adds the
// signal number to 128: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and
// gives 129. The numbers are typed in here, so they have to follow any change to those constants.
QString closingSection() {
    return CliText::tr(
        "\n"
        "Other options:\n"
        "  -h, --help           this text (after a command: that command's options)\n"
        "  --version            the version\n"
        "\n"
        "Values may also be written as --option=VALUE. Numbers use a decimal point.\n"
        "The final status is the last line on standard output.\n"
        "\n"
        "Exit status:\n"
        "  0    everything was done\n"
        "  1    some clips or files failed (the others were done)\n"
        "  2    the command line was wrong: an unknown option, a bad value, a trim that a clip\n"
        "       cannot take, an encoder that this machine cannot use\n"
        "  130  stopped by SIGINT (Ctrl+C)\n"
        "  143  stopped by SIGTERM\n"
        "  129  stopped by SIGHUP (the terminal went away)\n"
        "A stopped run leaves no partial file.\n");
}

} // namespace

QString cliHelp(CliCommand topic) {
    // Used only by the full text. It brings its own blank line at the end because cliUsage does
    // not start with one.
    const QString intro = CliText::tr("loomcut-cli grades and exports video clips without a window, with the "
                                      "same steps as Loomcut.\n\n");
    // There is no default branch, so a compiler that checks enum switches can point out a command
    // without a case. Such a value would still get the full text after the switch.
    switch (topic) {
    case CliCommand::probe:
        // Probe goes straight to the closing section, as it takes neither grade nor picture
        // options. This text also explains the values of durationSource, which the summary in
        // commandsSection only names.
        return CliText::tr("Usage: loomcut-cli probe FILE...\n"
                           "\n"
                           "One line of JSON per file on standard output: schema, file, duration, width,\n"
                           "height, codecName, pixFmt, fps, hasAudio, durationSource (how the duration\n"
                           "was found: container, stream or packets), nominalFps, averageFps, timecode,\n"
                           "audioTracks, or the error.\n") +
               closingSection();
    // The image section stays out, since its --output and --overwrite entries would contradict
    // those of convert.
    case CliCommand::convert:
        return CliText::tr("Usage: loomcut-cli convert [OPTIONS] FILE|FOLDER|-...\n") + gradeSection() +
               convertSection() + closingSection();
    case CliCommand::still:
        return CliText::tr("Usage: loomcut-cli still FILE --at SECONDS --output OUT.png [OPTIONS]\n") +
               gradeSection() + imageSection() + closingSection();
    case CliCommand::grade:
        return CliText::tr("Usage: loomcut-cli grade IMAGE --output OUT.png [OPTIONS]\n") + gradeSection() +
               imageSection() + closingSection();
    // Neither topic has a text of its own; both leave the switch for the full help, which is also
    // what the default argument of cliHelp selects.
    case CliCommand::help:
    case CliCommand::version:
        break;
    }
    // The synopsis and the commands come before the options, and the exit status ends the text,
    // where it stays in view on a terminal after a long printout.
    return intro + cliUsage() + commandsSection() + gradeSection() + convertSection() + imageSection() +
           closingSection();
}
