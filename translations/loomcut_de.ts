<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AdjustmentsSection</name>
    <message>
        <source>Select a clip to set exposure, contrast, saturation, and white balance.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>White balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply to all clips</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>Could not prepare the watermark.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Combining clips…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converting %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conversion stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No audio output was found: clips play without sound.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The live preview could not use this LUT, so it shows the clip without the grade. The export still applies it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No watermark selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clips are scaled to the first clip’s size and joined in list order.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio is stripped from the export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio is copied when possible.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hardware encoding via %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software encoding via %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select video clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a LUT (.cube)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUT files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder for converted clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjustments applied to all clips.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watermark images (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read that watermark. Use a PNG or SVG with transparency.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a transparent PNG or SVG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not render the frame through the export&apos;s filters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not prepare the LUT.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finishing the running clip…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finishing the %1 running clips…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing %1 and %2 more…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converting %1 and %2 more…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliText</name>
    <message>
        <source>--output: %1 is one of the inputs; write the result to another file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No such file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--output: %1 already exists; give --overwrite to replace it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--output: %1 exists and is not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 is below %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 is outside %3 to %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--in: %1 is not before --out %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than one LUT given (%1); a run takes one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than one watermark given (%1); a run takes one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--output: %1: name a .png, .jpg or .jpeg file (PNG or JPEG is written)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--lut: %1: %2 reads .cube LUTs only (convert also takes .3dl, .dat, .m3d, .csp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: given more than once; a run takes one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: --in %2 is at or past its end (%3 s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the trimmed piece %2 … %3 s is shorter than %4 s (the clip is %5 s long)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: skipped: .%2 is not a video, LUT or watermark type that loomcut-cli takes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: skipped: named more than once; converted once.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The commands of a loomcut-cli convert run. They stop at the first failure and never replace a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its part was made, but the join did not happen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the run ended before it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: --at %2 is at or past its end (%3 s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: loomcut-cli probe FILE...
       loomcut-cli convert [OPTIONS] FILE...
       loomcut-cli still FILE --at SECONDS --output OUT.png [--width N] [--overwrite] [--lut FILE]
                         [GRADE]
       loomcut-cli grade IMAGE --output OUT.png [--overwrite] [--lut FILE] [GRADE]
       loomcut-cli --help | --version
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loomcut-cli grades and exports video clips without a window, with the same steps as Loomcut.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the value is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a whole number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not one of h264, hevc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not one of high, balanced, small</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: no FILE given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: takes exactly one FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--output: missing (%1 needs OUT.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--at: missing (still needs the time of the frame)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no command given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not an option of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: takes no value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: missing value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create a temporary folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converting %1/%2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converted %1/%2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Combining %1 clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Commands:
  probe FILE...        One line of JSON per file on standard output: duration, width,
                       height, codecName, pixFmt, fps, hasAudio, or the error.
  convert FILE...      Adds the files as a drop on the window would (a .cube or other LUT
                       becomes the LUT, a .png or .svg the watermark), probes the clips and
                       converts every clip into a graded MP4 in the output folder.
  still FILE           Writes the preview still of a clip at a time as a graded PNG or
                       JPEG.
  grade IMAGE          Grades a PNG or JPEG with the preview&apos;s grade and writes a PNG or
                       JPEG.

Grade options (convert, still, grade):
  --lut FILE           3D LUT (.cube; convert also takes .3dl, .dat, .m3d, .csp); one per run
  --exposure EV        exposure change in stops, -3 to 3 (default 0)
  --contrast F         contrast factor, 0 to 3 (default 1)
  --saturation F       saturation factor, 0 to 3 (default 1)
  --temperature T      white balance, -250 (cooler) to 250 (warmer) (default 0)

Convert options:
  --output DIR         folder for the converted files (default: Videos/Loomcut)
  --in S, --out S      trim every clip to start at S and end at S seconds, 0 or more;
                       the in point must lie before the out point and the clip&apos;s end,
                       leaving at least 0.12 s (an out point past the end means the end)
  --codec h264|hevc    video codec (default hevc)
  --quality high|balanced|small   bitrate preset (default high)
  --remove-audio       leave the audio out
  --combine            join the converted clips into one video
  --watermark FILE     PNG or SVG drawn over every clip; one per run
  --wm-x F, --wm-y F   its top-left corner as fractions of the frame, 0 to 1
  --wm-width F         its width as a fraction of the frame width, 0.05 to 0.8
  --wm-opacity F       its opacity, 0.05 to 1
                       (placement values are corrected to keep the watermark in the frame)
  --jobs N             convert N clips at once, 1 to 16 (default: as many as the cores
                       this program may use keep busy for clips of that size)
  --dry-run            probe, then print the run as a script for sh instead of running it:
                       its commands never replace a file, its status lines are comments;
                       working files that they read are kept in a folder named on
                       standard error

Still and grade options:
  --at SECONDS         time of the frame, 0 or more and before the clip&apos;s end (required;
                       still only)
  --width N            width of the still in pixels, 2 to 4096 (default 1280; still only)
  --output OUT.png     the picture to write (required): PNG, or JPEG for a .jpg or .jpeg
                       name
  --overwrite          replace a file already at OUT (never one of the inputs)

Other options:
  --help               this text
  --version            the version

Values may also be written as --option=VALUE. Numbers use a decimal point.
Progress goes to standard error; the final status is the last line on standard output.
Exit status: 0 when everything was done, 1 when something failed or the command line was
wrong, 130 when the run was stopped (Ctrl+C or SIGTERM).
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed %1/%2: %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClipListView</name>
    <message>
        <source>Clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag to reorder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove selected clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop video clips here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>or click + to choose files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set In &amp; Out…</source>
        <translation type="unfinished">In- und Out-Punkt setzen…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClipRowDelegate</name>
    <message>
        <source>%1 EV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sat %1×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WB %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConvertButton</name>
    <message>
        <source>Apply the LUT and per-clip adjustments to all clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export one video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert all</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConvertSession</name>
    <message>
        <source>Could not create a working folder: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no Videos folder here; choose one with --output DIR.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: Not a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: No such file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>convert: no clips to convert.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--wm-x, --wm-y, --wm-width, --wm-opacity: no watermark given (use --watermark FILE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read that watermark. Use a PNG or SVG with transparency.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create the output folder </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not prepare the watermark.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Combined %1 clips -&gt; %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not converted %1/%2: %3 (%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working files for these commands are kept in </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conversion stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To convert that clip again:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To convert those %1 clips again:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not prepare the LUT.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EncodeSection</name>
    <message>
        <source>H.264</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEVC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Balanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Small file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Codec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Combine into one video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At once</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic (1 clip)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic (%1 clips)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExportRun</name>
    <message>
        <source>Conversion stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finished: %1 succeeded, %2 failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done: combined %1 clips into one video.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done: converted 1 clip.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done: converted %1 clips.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped after the running clips: %1 converted, %2 failed, %3 left.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped after the running clips: %1 converted, %2 left.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 clips ended early.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ended early: %1 s of %2 s could be read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExportStaging</name>
    <message>
        <source>Could not read the watermark image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not prepare the watermark as PNG.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its working copy could not be written in %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileChoiceRow</name>
    <message>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistogramView</name>
    <message>
        <source>Histogram of the graded picture; a mark at either end shows clipped shadows or highlights</source>
        <translation type="unfinished">Histogramm des bearbeiteten Bildes; eine Marke an einem Ende zeigt abgeschnittene Tiefen oder Lichter</translation>
    </message>
</context>
<context>
    <name>InspectorFormat</name>
    <message>
        <source>%1 EV</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InspectorView</name>
    <message>
        <source>LUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Per clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished">Exportieren</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LUTFiles</name>
    <message>
        <source>The LUT “%1” cannot be used: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its working copy could not be written in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a LUT that ffmpeg can read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ffmpeg gave no table for it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LUTParseError</name>
    <message>
        <source>The LUT file could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The LUT has no valid 3D size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The LUT data is incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The LUT holds more rows than its size calls for.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The LUT has a data line that is not three numbers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The LUT&apos;s input range is not valid.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Loomcut</source>
        <translation>Loomcut</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Add Clips…</source>
        <translation>Clips hinzufügen…</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Choose LUT…</source>
        <translation>LUT wählen…</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Choose Watermark…</source>
        <translation>Wasserzeichen wählen…</translation>
    </message>
    <message>
        <source>Ctrl+Shift+W</source>
        <translation>Ctrl+Shift+W</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Clip</source>
        <translation>Clip</translation>
    </message>
    <message>
        <source>Set In &amp; Out…</source>
        <translation>In- und Out-Punkt setzen…</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Play All</source>
        <translation>Alle abspielen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+P</source>
        <translation>Ctrl+Shift+P</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Convert All</source>
        <translation>Alle konvertieren</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Ctrl+.</source>
        <translation>Ctrl+.</translation>
    </message>
    <message>
        <source>Retry Failed Clips</source>
        <translation>Fehlgeschlagene Clips wiederholen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+R</source>
        <translation>Ctrl+Shift+R</translation>
    </message>
    <message>
        <source>Stop After Current Clip</source>
        <translation>Nach dem aktuellen Clip stoppen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+.</source>
        <translation>Ctrl+Shift+.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop Play All</source>
        <translation>Alle abspielen beenden</translation>
    </message>
</context>
<context>
    <name>OutputSection</name>
    <message>
        <source>Choose folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Vorschau</translation>
    </message>
    <message>
        <source>Click and hold to see the original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set In &amp;&amp; Out…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a window with the original clip to set in and out points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add clips to see a preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading preview…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Graded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished">Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished">Abspielen</translation>
    </message>
    <message>
        <source>This format can’t be played live; scrub the timeline for stills</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop playing all clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play every clip in list order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Split Comparison</source>
        <translation type="unfinished">Geteilter Vergleich</translation>
    </message>
    <message>
        <source>S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the original left and the grade right of a divider you can drag</source>
        <translation type="unfinished">Links das Original, rechts die Bearbeitung, getrennt durch eine verschiebbare Linie</translation>
    </message>
    <message>
        <source>Show Histogram</source>
        <translation type="unfinished">Histogramm zeigen</translation>
    </message>
    <message>
        <source>Split</source>
        <translation type="unfinished">Teilen</translation>
    </message>
    <message>
        <source>Original | Graded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Export</source>
        <translation type="unfinished">Export prüfen</translation>
    </message>
    <message>
        <source>Render this frame through the export&apos;s own filters and show it left of the divider</source>
        <translation type="unfinished">Dieses Bild durch die Filter des Exports rechnen und links der Trennlinie zeigen</translation>
    </message>
    <message>
        <source>Export | Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rendering the frame as the export makes it…</source>
        <translation type="unfinished">Das Bild wird gerechnet, wie der Export es macht…</translation>
    </message>
    <message>
        <source>Export against the preview: mean difference %1 code values</source>
        <translation type="unfinished">Export gegen Vorschau: mittlere Abweichung %1 Stufen</translation>
    </message>
</context>
<context>
    <name>RunEstimate</name>
    <message>
        <source>a few seconds left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 h left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1× real time</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunNotifier</name>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loomcut</source>
        <translation type="unfinished">Loomcut</translation>
    </message>
</context>
<context>
    <name>StatusBarView</name>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Stopp</translation>
    </message>
    <message>
        <source>%1 clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 clips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no LUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop After Current Clip</source>
        <translation type="unfinished">Nach dem aktuellen Clip stoppen</translation>
    </message>
    <message>
        <source>Retry Failed Clips</source>
        <translation type="unfinished">Fehlgeschlagene Clips wiederholen</translation>
    </message>
</context>
<context>
    <name>ToolFailure</name>
    <message>
        <source>%1 has no video stream.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is empty: it holds no video.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a video file that can be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is damaged: its video cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no space left on the disk to write %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be read: permission denied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be written: permission denied.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrimEditorView</name>
    <message>
        <source>Original video · no LUT or grade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close the window (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 / %2: one frame · %3 / %4: one second · %5 / %6: in and out point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the in point to the current frame (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the out point to the current frame (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the full clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No clip selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a clip to set in and out points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This format can’t be played here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause (%1 or %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play original (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrimEditorWindow</name>
    <message>
        <source>In &amp; Out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WatermarkSection</name>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag the watermark on the preview to place it. Drag a corner to resize.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
