<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Loomcut</source>
        <translation>Über Loomcut</translation>
    </message>
    <message>
        <source>Loomcut %1</source>
        <translation>Loomcut %1</translation>
    </message>
    <message>
        <source>Colour-grade and export batches of video clips</source>
        <translation>Videoclips stapelweise farblich bearbeiten und exportieren</translation>
    </message>
    <message>
        <source>Licence: proprietary, all rights reserved.</source>
        <translation>Lizenz: proprietär, alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>looking…</source>
        <translation>wird gesucht…</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>FFmpeg: %1</source>
        <translation>FFmpeg: %1</translation>
    </message>
    <message>
        <source>Player: %1</source>
        <translation>Wiedergabe: %1</translation>
    </message>
    <message>
        <source>Qt: %1</source>
        <translation>Qt: %1</translation>
    </message>
    <message>
        <source>Preview: %1</source>
        <translation>Vorschau: %1</translation>
    </message>
</context>
<context>
    <name>AdjustmentsSection</name>
    <message>
        <source>Select a clip to set exposure, contrast, saturation, and white balance.</source>
        <translation>Wählen Sie einen Clip, um Belichtung, Kontrast, Sättigung und Weißabgleich einzustellen.</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>White balance</source>
        <translation>Weißabgleich</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Kühl</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Apply to all clips</source>
        <translation>Auf alle Clips anwenden</translation>
    </message>
    <message>
        <source>Brightens or darkens the selected clip, in stops (EV) from −3 to +3</source>
        <translation>Hellt den gewählten Clip auf oder dunkelt ihn ab, in Blendenstufen (EV) von −3 bis +3</translation>
    </message>
    <message>
        <source>Spreads or flattens the tones of the selected clip, as a factor from 0.5 to 2</source>
        <translation>Spreizt oder verflacht die Tonwerte des gewählten Clips, als Faktor von 0,5 bis 2</translation>
    </message>
    <message>
        <source>Strengthens or weakens the colours of the selected clip, as a factor from 0 (grey) to 2</source>
        <translation>Verstärkt oder schwächt die Farben des gewählten Clips, als Faktor von 0 (grau) bis 2</translation>
    </message>
    <message>
        <source>Shifts the selected clip towards blue (cool, down to −100) or amber (warm, up to +100)</source>
        <translation>Verschiebt den gewählten Clip nach Blau (kühl, bis −100) oder Bernstein (warm, bis +100)</translation>
    </message>
    <message>
        <source>Reset adjustments</source>
        <translation>Korrekturen zurücksetzen</translation>
    </message>
    <message>
        <source>Sets the selected clip&apos;s four adjustments back to neutral</source>
        <translation>Setzt die vier Korrekturen des gewählten Clips auf neutral zurück</translation>
    </message>
    <message>
        <source>Gives every clip the selected clip&apos;s adjustments</source>
        <translation>Überträgt die Korrekturen des gewählten Clips auf alle Clips</translation>
    </message>
</context>
<context>
    <name>AppCommandLine</name>
    <message>
        <source>loomcut: unknown option %1
</source>
        <translation>loomcut: unbekannte Option %1
</translation>
    </message>
    <message>
        <source>Usage: loomcut [FILE...]
Colour-grade and export batches of video clips.

Files are added as if dropped on the window: videos become clips, a LUT file (.cube, .3dl,
and more) the look, a PNG or SVG the watermark, and a folder brings the videos in it. When
Loomcut is already running, the files join its window.

  -h, --help     show this help and exit
  --version      show the version and exit
  --             the arguments after it are files, even when they start with a dash

loomcut-cli converts without a window; see loomcut-cli --help.
</source>
        <translation>Aufruf: loomcut [DATEI...]
Videoclips stapelweise farblich bearbeiten und exportieren.

Dateien werden aufgenommen, als wären sie auf das Fenster gezogen worden: Videos werden
zu Clips, eine LUT-Datei (.cube, .3dl und weitere) zum Look, ein PNG oder SVG zum
Wasserzeichen, und ein Ordner bringt die Videos darin mit. Läuft Loomcut schon, kommen
die Dateien in sein Fenster.

  -h, --help     diese Hilfe zeigen und beenden
  --version      die Version zeigen und beenden
  --             die Argumente danach sind Dateien, auch wenn sie mit einem Strich
                 beginnen

loomcut-cli konvertiert ohne Fenster; siehe loomcut-cli --help.
</translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Select video clips</source>
        <translation>Videoclips auswählen</translation>
    </message>
    <message>
        <source>Video clips</source>
        <translation>Videoclips</translation>
    </message>
    <message>
        <source>LUT files</source>
        <translation>LUT-Dateien</translation>
    </message>
    <message>
        <source>Watermark images (%1)</source>
        <translation>Wasserzeichenbilder (%1)</translation>
    </message>
    <message>
        <source>Select a transparent PNG or SVG</source>
        <translation>Transparentes PNG oder SVG auswählen</translation>
    </message>
    <message>
        <source>%1 is not a local file</source>
        <translation>%1 ist keine lokale Datei</translation>
    </message>
    <message>
        <source>Select a LUT</source>
        <translation>LUT auswählen</translation>
    </message>
    <message>
        <source>%1 is a LUT, which cannot change while clips convert</source>
        <translation>%1 ist eine LUT; sie lässt sich während der Konvertierung nicht ändern</translation>
    </message>
    <message>
        <source>%1 is a watermark, which cannot change while clips convert</source>
        <translation>%1 ist ein Wasserzeichen; es lässt sich während der Konvertierung nicht ändern</translation>
    </message>
</context>
<context>
    <name>CliText</name>
    <message>
        <source>--output: %1 is one of the inputs; write the result to another file</source>
        <translation>--output: %1 ist eine der Eingaben; schreiben Sie das Ergebnis in eine andere Datei</translation>
    </message>
    <message>
        <source>Not a file.</source>
        <translation>Keine Datei.</translation>
    </message>
    <message>
        <source>No such file.</source>
        <translation>Datei nicht gefunden.</translation>
    </message>
    <message>
        <source>--output: %1 already exists; give --overwrite to replace it</source>
        <translation>--output: %1 existiert bereits; mit --overwrite wird sie ersetzt</translation>
    </message>
    <message>
        <source>--output: %1 exists and is not a file</source>
        <translation>--output: %1 existiert und ist keine Datei</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1: %2 is below %3</source>
        <translation>%1: %2 ist kleiner als %3</translation>
    </message>
    <message>
        <source>%1: %2 is outside %3 to %4</source>
        <translation>%1: %2 liegt nicht zwischen %3 und %4</translation>
    </message>
    <message>
        <source>--in: %1 is not before --out %2</source>
        <translation>--in: %1 liegt nicht vor --out %2</translation>
    </message>
    <message>
        <source>more than one LUT given (%1); a run takes one</source>
        <translation>mehr als eine LUT angegeben (%1); ein Lauf nimmt eine</translation>
    </message>
    <message>
        <source>more than one watermark given (%1); a run takes one</source>
        <translation>mehr als ein Wasserzeichen angegeben (%1); ein Lauf nimmt eines</translation>
    </message>
    <message>
        <source>--output: %1: name a .png, .jpg or .jpeg file (PNG or JPEG is written)</source>
        <translation>--output: %1: geben Sie eine .png-, .jpg- oder .jpeg-Datei an (geschrieben wird PNG oder JPEG)</translation>
    </message>
    <message>
        <source>%1: given more than once; a run takes one</source>
        <translation>%1: mehrfach angegeben; ein Lauf nimmt eine Angabe</translation>
    </message>
    <message>
        <source>%1: --in %2 is at or past its end (%3 s)</source>
        <translation>%1: --in %2 liegt am oder hinter dem Ende (%3 s)</translation>
    </message>
    <message>
        <source>%1: the trimmed piece %2 … %3 s is shorter than %4 s (the clip is %5 s long)</source>
        <translation>%1: der zugeschnittene Teil %2 … %3 s ist kürzer als %4 s (der Clip ist %5 s lang)</translation>
    </message>
    <message>
        <source>%1: skipped: named more than once; converted once.</source>
        <translation>%1: übersprungen: mehrfach angegeben; wird einmal konvertiert.</translation>
    </message>
    <message>
        <source>The commands of a loomcut-cli convert run. They stop at the first failure and never replace a file.</source>
        <translation>Die Befehle eines Laufs von loomcut-cli convert. Sie brechen beim ersten Fehler ab und ersetzen nie eine Datei.</translation>
    </message>
    <message>
        <source>its part was made, but the join did not happen</source>
        <translation>sein Teil wurde erstellt, aber nicht zusammengefügt</translation>
    </message>
    <message>
        <source>the run ended before it</source>
        <translation>der Lauf endete vorher</translation>
    </message>
    <message>
        <source>%1: --at %2 is at or past its end (%3 s)</source>
        <translation>%1: --at %2 liegt am oder hinter dem Ende (%3 s)</translation>
    </message>
    <message>
        <source>loomcut-cli grades and exports video clips without a window, with the same steps as Loomcut.

</source>
        <translation>loomcut-cli korrigiert die Farben von Videoclips und exportiert sie ohne Fenster, mit denselben Schritten wie Loomcut.

</translation>
    </message>
    <message>
        <source>%1: the value is empty</source>
        <translation>%1: der Wert ist leer</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number</source>
        <translation>%1: „%2“ ist keine Zahl</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a whole number</source>
        <translation>%1: „%2“ ist keine ganze Zahl</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not one of h264, hevc</source>
        <translation>%1: „%2“ ist weder h264 noch hevc</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not one of high, balanced, small</source>
        <translation>%1: „%2“ ist nicht high, balanced oder small</translation>
    </message>
    <message>
        <source>%1: no FILE given</source>
        <translation>%1: keine DATEI angegeben</translation>
    </message>
    <message>
        <source>%1: takes exactly one FILE</source>
        <translation>%1: nimmt genau eine DATEI</translation>
    </message>
    <message>
        <source>--output: missing (%1 needs OUT.png)</source>
        <translation>--output: fehlt (%1 braucht AUS.png)</translation>
    </message>
    <message>
        <source>--at: missing (still needs the time of the frame)</source>
        <translation>--at: fehlt (still braucht die Zeit des Bildes)</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>kein Befehl angegeben</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>%1: not an option of %2</source>
        <translation>%1: keine Option von %2</translation>
    </message>
    <message>
        <source>%1: takes no value</source>
        <translation>%1: nimmt keinen Wert</translation>
    </message>
    <message>
        <source>%1: missing value</source>
        <translation>%1: Wert fehlt</translation>
    </message>
    <message>
        <source>Could not create a temporary folder: %1</source>
        <translation>Temporärer Ordner konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>Converting %1/%2: %3</source>
        <translation>Konvertiere %1/%2: %3</translation>
    </message>
    <message>
        <source>Converted %1/%2: %3</source>
        <translation>Konvertiert %1/%2: %3</translation>
    </message>
    <message>
        <source>Combining %1 clips</source>
        <translation>Füge %1 Clips zusammen</translation>
    </message>
    <message>
        <source>Failed %1/%2: %3</source>
        <translation>Fehlgeschlagen %1/%2: %3</translation>
    </message>
    <message>
        <source>Usage: loomcut-cli probe FILE...
       loomcut-cli convert [OPTIONS] FILE|FOLDER|-...
       loomcut-cli still FILE --at SECONDS --output OUT.png [--width N] [--overwrite] [--lut FILE]
                         [GRADE]
       loomcut-cli grade IMAGE --output OUT.png [--overwrite] [--lut FILE] [GRADE]
       loomcut-cli --help | --version
</source>
        <translation>Aufruf: loomcut-cli probe DATEI...
        loomcut-cli convert [OPTIONEN] DATEI|ORDNER|-...
        loomcut-cli still DATEI --at SEKUNDEN --output AUS.png [--width N] [--overwrite] [--lut DATEI]
                          [GRADING]
        loomcut-cli grade BILD --output AUS.png [--overwrite] [--lut DATEI] [GRADING]
        loomcut-cli --help | --version
</translation>
    </message>
    <message>
        <source>
Commands:
  probe FILE...        One line of JSON per file on standard output: schema, file, duration,
                       width, height, codecName, pixFmt, fps, hasAudio, durationSource,
                       nominalFps, averageFps, timecode, audioTracks, bitDepth, interlaced,
                       colour (what is done with HDR and the like), or the error.
  convert FILE...      Adds the files as a drop on the window would (a .cube or other LUT
                       becomes the LUT, a .png or .svg the watermark, a folder brings the
                       videos in it), probes the clips and converts every clip into a graded
                       MP4 in the output folder. &quot;-&quot; reads more paths from standard input.
  still FILE           Writes the preview still of a clip at a time as a graded PNG or
                       JPEG.
  grade IMAGE          Grades a PNG or JPEG with the preview&apos;s grade and writes a PNG or
                       JPEG.
Each command lists its own options with COMMAND --help.
</source>
        <translation>
Befehle:
  probe DATEI...       Eine JSON-Zeile je Datei auf der Standardausgabe: schema, file, duration,
                       width, height, codecName, pixFmt, fps, hasAudio, durationSource,
                       nominalFps, averageFps, timecode, audioTracks, bitDepth, interlaced,
                       colour (was mit HDR und Ähnlichem geschieht) oder der Fehler.
  convert DATEI...     Nimmt die Dateien auf wie ein Ablegen im Fenster (eine .cube- oder andere
                       LUT wird die LUT, ein .png oder .svg das Wasserzeichen, ein Ordner bringt
                       seine Videos mit), liest die Clips ein und konvertiert jeden Clip in ein
                       farbkorrigiertes MP4 im Ausgabeordner. „-“ liest weitere Pfade von der
                       Standardeingabe.
  still DATEI          Schreibt das Vorschaubild eines Clips zu einer Zeit als farbkorrigiertes
                       PNG oder JPEG.
  grade BILD           Korrigiert ein PNG oder JPEG mit dem Grading der Vorschau und schreibt
                       ein PNG oder JPEG.
Jeder Befehl nennt seine Optionen mit BEFEHL --help.
</translation>
    </message>
    <message>
        <source>
Grade options (convert, still, grade):
  --lut FILE           LUT file (.cube, .3dl, .m3d, .csp, .spi3d); one per run
  --exposure EV        exposure change in stops, -3 to 3 (default 0)
  --contrast F         contrast factor, 0 to 3 (default 1)
  --saturation F       saturation factor, 0 to 3 (default 1)
  --temperature T      white balance, -250 (cooler) to 250 (warmer) (default 0)
</source>
        <translation>
Grading-Optionen (convert, still, grade):
  --lut DATEI          LUT-Datei (.cube, .3dl, .m3d, .csp, .spi3d); eine je Lauf
  --exposure EV        Belichtungsänderung in Blendenstufen, -3 bis 3 (Standard 0)
  --contrast F         Kontrastfaktor, 0 bis 3 (Standard 1)
  --saturation F       Sättigungsfaktor, 0 bis 3 (Standard 1)
  --temperature T      Weißabgleich, -250 (kühler) bis 250 (wärmer) (Standard 0)
</translation>
    </message>
    <message>
        <source>
Still and grade options:
  --at SECONDS         time of the frame, 0 or more and before the clip&apos;s end (required;
                       still only)
  --width N            width of the still in pixels, 2 to 4096 (default 1280; still only)
  --output OUT.png     the picture to write (required): PNG, or JPEG for a .jpg or .jpeg
                       name
  --overwrite          replace a file already at OUT (never one of the inputs)
</source>
        <translation>
Optionen für still und grade:
  --at SEKUNDEN        Zeit des Bildes, 0 oder mehr und vor dem Ende des Clips (Pflicht;
                       nur still)
  --width N            Breite des Standbilds in Pixeln, 2 bis 4096 (Standard 1280; nur still)
  --output AUS.png     das zu schreibende Bild (Pflicht): PNG, oder JPEG bei einem Namen auf
                       .jpg oder .jpeg
  --overwrite          eine Datei, die schon unter AUS liegt, ersetzen (nie eine der Eingaben)
</translation>
    </message>
    <message>
        <source>
Other options:
  -h, --help           this text (after a command: that command&apos;s options)
  --version            the version

Values may also be written as --option=VALUE. Numbers use a decimal point.
The final status is the last line on standard output.

Exit status:
  0    everything was done
  1    some clips or files failed (the others were done)
  2    the command line was wrong: an unknown option, a bad value, a trim that a clip
       cannot take, an encoder that this machine cannot use
  130  stopped by SIGINT (Ctrl+C)
  143  stopped by SIGTERM
  129  stopped by SIGHUP (the terminal went away)
A stopped run leaves no partial file.
</source>
        <translation>
Weitere Optionen:
  -h, --help           dieser Text (nach einem Befehl: die Optionen dieses Befehls)
  --version            die Version

Werte lassen sich auch als --option=WERT schreiben. Zahlen schreiben sich mit Dezimalpunkt.
Der endgültige Status ist die letzte Zeile der Standardausgabe.

Exit-Status:
  0    alles wurde erledigt
  1    einige Clips oder Dateien sind fehlgeschlagen (die anderen wurden erledigt)
  2    die Befehlszeile war falsch: eine unbekannte Option, ein ungültiger Wert, ein
       Zuschnitt, den ein Clip nicht zulässt, ein Encoder, den dieser Rechner nicht nutzen
       kann
  130  durch SIGINT gestoppt (Strg+C)
  143  durch SIGTERM gestoppt
  129  durch SIGHUP gestoppt (das Terminal ist weg)
Ein gestoppter Lauf hinterlässt keine halbe Datei.
</translation>
    </message>
    <message>
        <source>Usage: loomcut-cli probe FILE...

One line of JSON per file on standard output: schema, file, duration, width,
height, codecName, pixFmt, fps, hasAudio, durationSource (how the duration
was found: container, stream or packets), nominalFps, averageFps, timecode,
audioTracks, or the error.
</source>
        <translation>Aufruf: loomcut-cli probe DATEI...

Eine JSON-Zeile je Datei auf der Standardausgabe: schema, file, duration, width,
height, codecName, pixFmt, fps, hasAudio, durationSource (woher die Dauer stammt:
container, stream oder packets), nominalFps, averageFps, timecode,
audioTracks oder der Fehler.
</translation>
    </message>
    <message>
        <source>Usage: loomcut-cli convert [OPTIONS] FILE|FOLDER|-...
</source>
        <translation>Aufruf: loomcut-cli convert [OPTIONEN] DATEI|ORDNER|-...
</translation>
    </message>
    <message>
        <source>Usage: loomcut-cli still FILE --at SECONDS --output OUT.png [OPTIONS]
</source>
        <translation>Aufruf: loomcut-cli still DATEI --at SEKUNDEN --output AUS.png [OPTIONEN]
</translation>
    </message>
    <message>
        <source>Usage: loomcut-cli grade IMAGE --output OUT.png [OPTIONS]
</source>
        <translation>Aufruf: loomcut-cli grade BILD --output AUS.png [OPTIONEN]
</translation>
    </message>
    <message>
        <source>--skip-existing, --overwrite: give one of them</source>
        <translation>--skip-existing, --overwrite: nur eine von beiden angeben</translation>
    </message>
    <message>
        <source>%1: not with --combine</source>
        <translation>%1: nicht zusammen mit --combine</translation>
    </message>
    <message>
        <source>--quiet, --verbose: give one of them</source>
        <translation>--quiet, --verbose: nur eine von beiden angeben</translation>
    </message>
    <message>
        <source>%1: not with --dry-run</source>
        <translation>%1: nicht zusammen mit --dry-run</translation>
    </message>
    <message>
        <source>-: standard input named more than once; it is read once</source>
        <translation>-: Standardeingabe mehrfach angegeben; sie wird einmal gelesen</translation>
    </message>
    <message>
        <source>%1: cannot be trimmed: its length is not known</source>
        <translation>%1: kann nicht zugeschnitten werden: seine Länge ist unbekannt</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not one of software, nvenc, vaapi</source>
        <translation>%1: „%2“ ist nicht software, nvenc oder vaapi</translation>
    </message>
    <message>
        <source>%1: skipped: %2.</source>
        <translation>%1: übersprungen: %2.</translation>
    </message>
    <message>
        <source>%1: Could not read the extracted frame.</source>
        <translation>%1: Das entnommene Bild konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1: Could not read the image (PNG or JPEG).</source>
        <translation>%1: Das Bild (PNG oder JPEG) konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>--files-from: %1: %2</source>
        <translation>--files-from: %1: %2</translation>
    </message>
    <message>
        <source>%1: no videos in this folder or below it.</source>
        <translation>%1: keine Videos in diesem Ordner oder darunter.</translation>
    </message>
    <message>
        <source>%1: no videos in this folder (--recursive takes its subfolders too).</source>
        <translation>%1: keine Videos in diesem Ordner (--recursive nimmt auch seine Unterordner).</translation>
    </message>
    <message>
        <source>Converting %1/%2: %3: %4%</source>
        <translation>Konvertiere %1/%2: %3: %4 %</translation>
    </message>
    <message>
        <source>--manifest: %1: Is a folder.</source>
        <translation>--manifest: %1: Ist ein Ordner.</translation>
    </message>
    <message>
        <source>--manifest: %1: %2</source>
        <translation>--manifest: %1: %2</translation>
    </message>
    <message>
        <source>
Convert options:
  --output DIR         folder for the converted files (default: Videos/Loomcut)
  --in S, --out S      trim every clip to start at S and end at S seconds, 0 or more;
                       the in point must lie before the out point and the clip&apos;s end,
                       leaving at least 0.12 s (an out point past the end means the end)
  --codec h264|hevc    video codec (default hevc)
  --quality high|balanced|small   bitrate preset (default high)
  --encoder software|nvenc|vaapi  use that encoder, or stop with the reason when this
                       machine cannot (default: NVENC, else VA-API, else software, as
                       this machine has them)
  --remove-audio       leave the audio out
  --keep-hdr           with HEVC, PQ and HLG clips keep their HDR instead of becoming SDR
  --combine            join the converted clips into one video
  --keep-going         when a clip fails, convert the others (default: the run ends);
                       not with --combine
  --watermark FILE     PNG or SVG drawn over every clip; one per run
  --wm-x F, --wm-y F   its top-left corner as fractions of the frame, 0 to 1
  --wm-width F         its width as a fraction of the frame width, 0.05 to 0.8
  --wm-opacity F       its opacity, 0.05 to 1
                       (placement values are corrected to keep the watermark in the frame)
  --jobs N             convert N clips at once, 1 to 16 (default: as many as the cores
                       this program may use keep busy for clips of that size)
  --pieces N           convert a long clip as N pieces side by side, 1 to 16; 1 converts
                       each clip in one ffmpeg (default: from the cores the clips at once
                       leave over and the clip&apos;s length)
  --dry-run            probe, then print the run as a script for sh instead of running it:
                       its commands never replace a file, its status lines are comments;
                       working files that they read are kept in a folder named on
                       standard error

Inputs:
  -                    read paths from standard input, one a line or NUL-separated
  --files-from FILE    read paths from FILE the same way (- for standard input)
  --recursive          a folder also brings the videos of its subfolders

Runs that resume:
  --skip-existing      leave out a clip whose output (NAME_graded.mp4) is already there whole
  --overwrite          replace such a file once the new one is whole (without it the new
                       file gets a numbered name); neither goes with --combine

Output:
  --json               one JSON line per clip as it ends and a summary on standard output
                       (the status line then goes to standard error)
  --manifest FILE      append the same JSON lines to FILE
  -q, --quiet          print only errors and the summary
  -v, --verbose        also print every ffmpeg and ffprobe command
Progress goes to standard error: a bar on a terminal; elsewhere (a pipe, a log, TERM=dumb)
a line per clip when it starts and ends and every 10 s between.
After a stop or a failure the command that converts the rest is printed.
</source>
        <translation>
Konvertier-Optionen:
  --output ORDNER      Ordner für die konvertierten Dateien (Standard: Videos/Loomcut)
  --in S, --out S      jeden Clip bei S beginnen und bei S Sekunden enden lassen, 0 oder mehr;
                       der In-Punkt muss vor dem Out-Punkt und dem Ende des Clips liegen und
                       mindestens 0.12 s lassen (ein Out-Punkt hinter dem Ende heißt: das Ende)
  --codec h264|hevc    Videocodec (Standard hevc)
  --quality high|balanced|small   Bitraten-Vorgabe (Standard high)
  --encoder software|nvenc|vaapi  diesen Encoder verwenden oder mit dem Grund abbrechen, wenn
                       dieser Rechner ihn nicht kann (Standard: NVENC, sonst VA-API, sonst
                       Software, wie dieser Rechner sie hat)
  --remove-audio       den Ton weglassen
  --keep-hdr           mit HEVC behalten PQ- und HLG-Clips ihr HDR, statt SDR zu werden
  --combine            die konvertierten Clips zu einem Video zusammenfügen
  --keep-going         wenn ein Clip fehlschlägt, die anderen konvertieren (sonst endet
                       der Lauf); nicht zusammen mit --combine
  --watermark DATEI    PNG oder SVG, über jeden Clip gelegt; eines je Lauf
  --wm-x F, --wm-y F   seine linke obere Ecke als Anteile des Bildes, 0 bis 1
  --wm-width F         seine Breite als Anteil der Bildbreite, 0.05 bis 0.8
  --wm-opacity F       seine Deckkraft, 0.05 bis 1
                       (die Lage wird so korrigiert, dass das Wasserzeichen im Bild bleibt)
  --jobs N             N Clips gleichzeitig konvertieren, 1 bis 16 (Standard: so viele, wie
                       die Kerne, die dieses Programm nutzen darf, bei Clips dieser Größe
                       auslasten)
  --pieces N           einen langen Clip als N Stücke nebeneinander konvertieren, 1 bis 16;
                       1 konvertiert jeden Clip in einem ffmpeg (Standard: nach den Kernen,
                       die die gleichzeitigen Clips übrig lassen, und der Länge des Clips)
  --dry-run            einlesen, dann den Lauf als Skript für sh ausgeben statt ihn auszuführen:
                       seine Befehle ersetzen nie eine Datei, seine Statuszeilen sind
                       Kommentare; Arbeitsdateien, die sie lesen, bleiben in einem Ordner,
                       der auf der Standardfehlerausgabe genannt wird

Eingaben:
  -                    Pfade von der Standardeingabe lesen, einer je Zeile oder NUL-getrennt
  --files-from DATEI   Pfade ebenso aus DATEI lesen (- für die Standardeingabe)
  --recursive          ein Ordner bringt auch die Videos seiner Unterordner mit

Fortgesetzte Läufe:
  --skip-existing      einen Clip auslassen, dessen Ausgabe (NAME_graded.mp4) schon
                       vollständig vorhanden ist
  --overwrite          eine solche Datei ersetzen, sobald die neue vollständig ist (ohne diese
                       Option erhält die neue Datei einen nummerierten Namen); keine von
                       beiden zusammen mit --combine

Ausgabe:
  --json               eine JSON-Zeile je Clip, sobald er endet, und eine Zusammenfassung auf
                       der Standardausgabe (die Statuszeile geht dann auf die
                       Standardfehlerausgabe)
  --manifest DATEI     dieselben JSON-Zeilen an DATEI anhängen
  -q, --quiet          nur Fehler und die Zusammenfassung ausgeben
  -v, --verbose        zusätzlich jeden Befehl von ffmpeg und ffprobe ausgeben
Der Fortschritt geht auf die Standardfehlerausgabe: ein Balken im Terminal; anderswo (eine
Pipe, ein Log, TERM=dumb) eine Zeile je Clip bei Start und Ende und alle 10 s dazwischen.
Nach einem Stopp oder Fehler wird der Befehl ausgegeben, der den Rest konvertiert.
</translation>
    </message>
</context>
<context>
    <name>ClipAdmission</name>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 existiert nicht</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1 is a still image</source>
        <translation>%1 ist ein Standbild</translation>
    </message>
    <message>
        <source>%1 has no picture</source>
        <translation>%1 hat kein Bild</translation>
    </message>
    <message>
        <source>%1 is not a video</source>
        <translation>%1 ist kein Video</translation>
    </message>
    <message>
        <source>1 file skipped: %1</source>
        <translation>1 Datei übersprungen: %1</translation>
    </message>
    <message>
        <source>%1 files skipped: %2</source>
        <translation>%1 Dateien übersprungen: %2</translation>
    </message>
</context>
<context>
    <name>ClipList</name>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Converting, %1%</source>
        <translation>Wird konvertiert, %1 %</translation>
    </message>
    <message>
        <source>Converted</source>
        <translation>Konvertiert</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>trimmed</source>
        <translation>zugeschnitten</translation>
    </message>
</context>
<context>
    <name>ClipListView</name>
    <message>
        <source>Clips</source>
        <translation>Clips</translation>
    </message>
    <message>
        <source>Drag to reorder</source>
        <translation>Ziehen zum Umordnen</translation>
    </message>
    <message>
        <source>Add clips</source>
        <translation>Clips hinzufügen</translation>
    </message>
    <message>
        <source>Remove selected clip</source>
        <translation>Gewählten Clip entfernen</translation>
    </message>
    <message>
        <source>Drop video clips here</source>
        <translation>Videoclips hier ablegen</translation>
    </message>
    <message>
        <source>or click + to choose files</source>
        <translation>oder auf + klicken, um Dateien zu wählen</translation>
    </message>
    <message>
        <source>Set In &amp; Out…</source>
        <translation>In- und Out-Punkt setzen…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner anzeigen</translation>
    </message>
    <message>
        <source>Opens a file dialog to add video clips</source>
        <translation>Öffnet einen Dateidialog zum Hinzufügen von Videoclips</translation>
    </message>
    <message>
        <source>Takes the selected clip off the list; its file stays</source>
        <translation>Nimmt den gewählten Clip aus der Liste; seine Datei bleibt erhalten</translation>
    </message>
    <message>
        <source>The clips to convert, in the order of the export; drag to reorder</source>
        <translation>Die zu konvertierenden Clips in der Reihenfolge des Exports; ziehen zum Umordnen</translation>
    </message>
</context>
<context>
    <name>ClipRowDelegate</name>
    <message>
        <source>%1 EV</source>
        <translation>%1 EV</translation>
    </message>
    <message>
        <source>%1×</source>
        <translation>%1×</translation>
    </message>
    <message>
        <source>Sat %1×</source>
        <translation>Sätt. %1×</translation>
    </message>
    <message>
        <source>WB %1</source>
        <translation>WA %1</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>ConvertButton</name>
    <message>
        <source>Apply the LUT and per-clip adjustments to all clips</source>
        <translation>LUT und Korrekturen je Clip auf alle Clips anwenden</translation>
    </message>
    <message>
        <source>Working…</source>
        <translation>In Arbeit…</translation>
    </message>
    <message>
        <source>Export one video</source>
        <translation>Ein Video exportieren</translation>
    </message>
    <message>
        <source>Convert all</source>
        <translation>Alle konvertieren</translation>
    </message>
</context>
<context>
    <name>ConvertSession</name>
    <message>
        <source>Could not create a working folder: </source>
        <translation>Arbeitsordner konnte nicht angelegt werden: </translation>
    </message>
    <message>
        <source>There is no Videos folder here; choose one with --output DIR.</source>
        <translation>Hier gibt es keinen Videos-Ordner; wählen Sie einen mit --output ORDNER.</translation>
    </message>
    <message>
        <source>: Not a file.</source>
        <translation>: Keine Datei.</translation>
    </message>
    <message>
        <source>: No such file.</source>
        <translation>: Datei nicht gefunden.</translation>
    </message>
    <message>
        <source>convert: no clips to convert.</source>
        <translation>convert: keine Clips zu konvertieren.</translation>
    </message>
    <message>
        <source>--wm-x, --wm-y, --wm-width, --wm-opacity: no watermark given (use --watermark FILE)</source>
        <translation>--wm-x, --wm-y, --wm-width, --wm-opacity: kein Wasserzeichen angegeben (--watermark DATEI verwenden)</translation>
    </message>
    <message>
        <source>Could not create the output folder </source>
        <translation>Ausgabeordner konnte nicht angelegt werden: </translation>
    </message>
    <message>
        <source>Not a folder</source>
        <translation>Kein Ordner</translation>
    </message>
    <message>
        <source>Could not prepare the watermark.</source>
        <translation>Das Wasserzeichen konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>Combined %1 clips -&gt; %2</source>
        <translation>%1 Clips zusammengefügt -&gt; %2</translation>
    </message>
    <message>
        <source>Not converted %1/%2: %3 (%4)</source>
        <translation>Nicht konvertiert %1/%2: %3 (%4)</translation>
    </message>
    <message>
        <source>Working files for these commands are kept in </source>
        <translation>Die Arbeitsdateien dieser Befehle liegen in </translation>
    </message>
    <message>
        <source>Conversion stopped.</source>
        <translation>Konvertierung gestoppt.</translation>
    </message>
    <message>
        <source>To convert that clip again:</source>
        <translation>Um diesen Clip erneut zu konvertieren:</translation>
    </message>
    <message>
        <source>To convert those %1 clips again:</source>
        <translation>Um diese %1 Clips erneut zu konvertieren:</translation>
    </message>
    <message>
        <source>Could not prepare the LUT.</source>
        <translation>Die LUT konnte nicht vorbereitet werden.</translation>
    </message>
    <message numerus="yes">
        <source>Nothing to convert: all %n clip(s) are already there.</source>
        <translation>
            <numerusform>Nichts zu konvertieren: Der %n Clip ist bereits vorhanden.</numerusform>
            <numerusform>Nichts zu konvertieren: Alle %n Clips sind bereits vorhanden.</numerusform>
        </translation>
    </message>
    <message>
        <source>joining</source>
        <translation>Zusammenfügen</translation>
    </message>
    <message>
        <source>To finish the batch:</source>
        <translation>Um den Stapel abzuschließen:</translation>
    </message>
    <message>
        <source>the ffmpeg here has no %1 encoder</source>
        <translation>das ffmpeg hier hat keinen %1-Encoder</translation>
    </message>
    <message>
        <source>%1 needs %2, which this machine does not have</source>
        <translation>%1 braucht %2, das dieser Rechner nicht hat</translation>
    </message>
    <message>
        <source>%1 could not encode a test frame on this machine</source>
        <translation>%1 konnte auf diesem Rechner kein Testbild kodieren</translation>
    </message>
    <message>
        <source>%1: %2 is one of the inputs and is not replaced; the result gets another name</source>
        <translation>%1: %2 ist eine der Eingaben und wird nicht ersetzt; das Ergebnis erhält einen anderen Namen</translation>
    </message>
    <message>
        <source>its length cannot be read</source>
        <translation>seine Länge kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 is already there</source>
        <translation>%1 ist bereits vorhanden</translation>
    </message>
    <message>
        <source>Skipped %1/%2: %3: %4</source>
        <translation>Übersprungen %1/%2: %3: %4</translation>
    </message>
    <message>
        <source>%1: %2 is there but not whole (%3); it is converted again under another name</source>
        <translation>%1: %2 ist vorhanden, aber unvollständig (%3); er wird unter anderem Namen erneut konvertiert</translation>
    </message>
    <message>
        <source>%1: could not replace %2 (%3); the result is %4</source>
        <translation>%1: %2 konnte nicht ersetzt werden (%3); das Ergebnis ist %4</translation>
    </message>
    <message>
        <source>stopped while it converted</source>
        <translation>während der Konvertierung gestoppt</translation>
    </message>
    <message>
        <source>stopped before it started</source>
        <translation>vor dem Start gestoppt</translation>
    </message>
    <message>
        <source>the run ended before it</source>
        <translation>der Lauf endete vorher</translation>
    </message>
</context>
<context>
    <name>EncodeSection</name>
    <message>
        <source>H.264</source>
        <translation>H.264</translation>
    </message>
    <message>
        <source>HEVC</source>
        <translation>HEVC</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Balanced</source>
        <translation>Ausgewogen</translation>
    </message>
    <message>
        <source>Small file</source>
        <translation>Kleine Datei</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Combine into one video</source>
        <translation>Zu einem Video zusammenfügen</translation>
    </message>
    <message>
        <source>Remove audio</source>
        <translation>Ton entfernen</translation>
    </message>
    <message>
        <source>At once</source>
        <translation>Gleichzeitig</translation>
    </message>
    <message>
        <source>1 clip</source>
        <translation>1 Clip</translation>
    </message>
    <message>
        <source>%1 clips</source>
        <translation>%1 Clips</translation>
    </message>
    <message>
        <source>Automatic (1 clip)</source>
        <translation>Automatisch (1 Clip)</translation>
    </message>
    <message>
        <source>Automatic (%1 clips)</source>
        <translation>Automatisch (%1 Clips)</translation>
    </message>
    <message>
        <source>Video codec of the exported files</source>
        <translation>Videocodec der exportierten Dateien</translation>
    </message>
    <message>
        <source>Bitrate of the export: high quality or a small file</source>
        <translation>Bitrate des Exports: hohe Qualität oder kleine Datei</translation>
    </message>
    <message>
        <source>Clips at once</source>
        <translation>Clips gleichzeitig</translation>
    </message>
    <message>
        <source>How many clips convert side by side</source>
        <translation>Wie viele Clips gleichzeitig konvertiert werden</translation>
    </message>
    <message>
        <source>Joins the converted clips, in list order, into one video</source>
        <translation>Fügt die konvertierten Clips in der Reihenfolge der Liste zu einem Video zusammen</translation>
    </message>
    <message>
        <source>Exports the pictures without sound</source>
        <translation>Exportiert das Bild ohne Ton</translation>
    </message>
    <message>
        <source>Keep HDR (HEVC)</source>
        <translation>HDR behalten (HEVC)</translation>
    </message>
    <message>
        <source>PQ and HLG clips keep their HDR, 10 bits and mastering metadata instead of being graded and exported as SDR</source>
        <translation>PQ- und HLG-Clips behalten HDR, 10 Bit und Mastering-Metadaten, statt als SDR farbkorrigiert und exportiert zu werden</translation>
    </message>
    <message>
        <source>If a clip fails</source>
        <translation>Wenn ein Clip fehlschlägt</translation>
    </message>
    <message>
        <source>Stop the run</source>
        <translation>Lauf beenden</translation>
    </message>
    <message>
        <source>Go on with the others</source>
        <translation>Mit den anderen weitermachen</translation>
    </message>
    <message>
        <source>Whether a clip that fails ends the run or the others still convert</source>
        <translation>Ob ein fehlgeschlagener Clip den Lauf beendet oder die anderen trotzdem konvertiert werden</translation>
    </message>
</context>
<context>
    <name>ExportCheck</name>
    <message>
        <source>Could not render the frame through the export&apos;s filters.</source>
        <translation>Das Bild konnte nicht mit den Filtern des Exports berechnet werden.</translation>
    </message>
    <message>
        <source>Could not prepare the LUT.</source>
        <translation>Die LUT konnte nicht vorbereitet werden.</translation>
    </message>
</context>
<context>
    <name>ExportController</name>
    <message>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Folder for converted clips</source>
        <translation>Ordner für konvertierte Clips</translation>
    </message>
    <message>
        <source>Finishing the running clip…</source>
        <translation>Der laufende Clip wird fertiggestellt…</translation>
    </message>
    <message>
        <source>Finishing the %1 running clips…</source>
        <translation>Die %1 laufenden Clips werden fertiggestellt…</translation>
    </message>
    <message>
        <source>Conversion stopped.</source>
        <translation>Konvertierung gestoppt.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>1 clip left out:</source>
        <translation>1 Clip ausgelassen:</translation>
    </message>
    <message>
        <source>%1 clips left out:</source>
        <translation>%1 Clips ausgelassen:</translation>
    </message>
    <message>
        <source>Could not prepare the LUT.</source>
        <translation>Die LUT konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>Could not prepare the watermark.</source>
        <translation>Das Wasserzeichen konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>Clips are scaled to the first clip’s size and joined in list order.</source>
        <translation>Die Clips werden auf die Größe des ersten Clips skaliert und in der Reihenfolge der Liste zusammengefügt.</translation>
    </message>
    <message>
        <source>Audio is stripped from the export.</source>
        <translation>Der Export enthält keinen Ton.</translation>
    </message>
    <message>
        <source>Audio is copied when possible.</source>
        <translation>Der Ton wird nach Möglichkeit unverändert übernommen.</translation>
    </message>
    <message>
        <source>HDR clips keep their HDR; the grade works on the HDR signal.</source>
        <translation>HDR-Clips bleiben HDR; das Grading wirkt auf das HDR-Signal.</translation>
    </message>
    <message>
        <source>Warning: a LUT made for SDR is applied to the HDR signal.</source>
        <translation>Achtung: Eine für SDR gemachte LUT wird auf das HDR-Signal angewendet.</translation>
    </message>
    <message>
        <source>Hardware encoding via %1.</source>
        <translation>Hardware-Kodierung über %1.</translation>
    </message>
    <message>
        <source>Software encoding via %1.</source>
        <translation>Software-Kodierung über %1.</translation>
    </message>
    <message>
        <source>Combining clips…</source>
        <translation>Clips werden zusammengefügt…</translation>
    </message>
    <message>
        <source>Preparing %1 and %2 more…</source>
        <translation>%1 und %2 weitere werden vorbereitet…</translation>
    </message>
    <message>
        <source>Preparing %1…</source>
        <translation>%1 wird vorbereitet…</translation>
    </message>
    <message>
        <source>Converting %1 and %2 more…</source>
        <translation>%1 und %2 weitere werden konvertiert…</translation>
    </message>
    <message>
        <source>Converting %1…</source>
        <translation>%1 wird konvertiert…</translation>
    </message>
    <message>
        <source>No file manager was found to show %1.</source>
        <translation>Es wurde kein Dateimanager gefunden, der %1 zeigen kann.</translation>
    </message>
</context>
<context>
    <name>ExportRun</name>
    <message>
        <source>Conversion stopped.</source>
        <translation>Konvertierung gestoppt.</translation>
    </message>
    <message>
        <source>Finished: %1 succeeded, %2 failed.</source>
        <translation>Fertig: %1 erfolgreich, %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Done: combined %1 clips into one video.</source>
        <translation>Fertig: %1 Clips zu einem Video zusammengefügt.</translation>
    </message>
    <message>
        <source>Done: converted 1 clip.</source>
        <translation>Fertig: 1 Clip konvertiert.</translation>
    </message>
    <message>
        <source>Done: converted %1 clips.</source>
        <translation>Fertig: %1 Clips konvertiert.</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Stopped after the running clips: %1 converted, %2 failed, %3 left.</source>
        <translation>Nach den laufenden Clips gestoppt: %1 konvertiert, %2 fehlgeschlagen, %3 übrig.</translation>
    </message>
    <message>
        <source>Stopped after the running clips: %1 converted, %2 left.</source>
        <translation>Nach den laufenden Clips gestoppt: %1 konvertiert, %2 übrig.</translation>
    </message>
    <message>
        <source>ended early: %1 s of %2 s could be read</source>
        <translation>vorzeitig beendet: %1 s von %2 s konnten gelesen werden</translation>
    </message>
    <message>
        <source>%1 clips came out incomplete.</source>
        <translation>%1 Clips sind unvollständig.</translation>
    </message>
    <message>
        <source>%1 channels</source>
        <translation>%1 Kanäle</translation>
    </message>
    <message>
        <source>The joined video has 1 audio track (%1), laid out as in the first clip</source>
        <translation>Das zusammengefügte Video hat 1 Tonspur (%1), belegt wie im ersten Clip</translation>
    </message>
    <message>
        <source>The joined video has %1 audio tracks (%2), each laid out as in the first clip that has it</source>
        <translation>Das zusammengefügte Video hat %1 Tonspuren (%2), jede belegt wie im ersten Clip, der sie hat</translation>
    </message>
    <message>
        <source>; clips laid out otherwise are converted to it, and a clip lacking a track gets silence in it.</source>
        <translation>; anders belegte Clips werden darauf umgesetzt, und ein Clip ohne die Spur bekommt dort Stille.</translation>
    </message>
    <message>
        <source>damaged: %1 of %2 frames could be read</source>
        <translation>beschädigt: %1 von %2 Bildern konnten gelesen werden</translation>
    </message>
    <message>
        <source>Failed: %1.</source>
        <translation>Fehlgeschlagen: %1.</translation>
    </message>
</context>
<context>
    <name>ExportStaging</name>
    <message>
        <source>Could not read the watermark image.</source>
        <translation>Das Wasserzeichenbild konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Could not prepare the watermark as PNG.</source>
        <translation>Das Wasserzeichen konnte nicht als PNG vorbereitet werden.</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>its working copy could not be written in %1.</source>
        <translation>seine Arbeitskopie konnte nicht in %1 geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>FFmpegError</name>
    <message>
        <source>%1 was not found. Install FFmpeg and try again.</source>
        <translation>%1 wurde nicht gefunden. Installieren Sie FFmpeg und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Could not read clip: %1</source>
        <translation>Clip konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
</context>
<context>
    <name>FFmpegService</name>
    <message>
        <source>No clips to concatenate.</source>
        <translation>Keine Clips zum Zusammenfügen.</translation>
    </message>
    <message>
        <source>Cannot join %1: its name contains a line break.</source>
        <translation>%1 kann nicht angefügt werden: sein Name enthält einen Zeilenumbruch.</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The parts differ in their streams.</source>
        <translation>Die Teile unterscheiden sich in ihren Streams.</translation>
    </message>
    <message>
        <source>Could not extract a preview frame.</source>
        <translation>Es konnte kein Vorschaubild entnommen werden.</translation>
    </message>
    <message>
        <source>Could not save %1: %2</source>
        <translation>%1 konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Could not save %1: a file of that name already exists.</source>
        <translation>%1 konnte nicht gespeichert werden: eine Datei dieses Namens existiert bereits.</translation>
    </message>
    <message>
        <source>invalid ffprobe output</source>
        <translation>ungültige Ausgabe von ffprobe</translation>
    </message>
</context>
<context>
    <name>FileChoiceRow</name>
    <message>
        <source>Choose…</source>
        <translation>Wählen…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
</context>
<context>
    <name>GradeBaker</name>
    <message>
        <source>ffmpeg wrote no picture of the expected size to %1</source>
        <translation>ffmpeg hat kein Bild der erwarteten Größe nach %1 geschrieben</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>HistogramView</name>
    <message>
        <source>Histogram of the graded picture; a mark at either end shows clipped shadows or highlights</source>
        <translation>Histogramm des korrigierten Bildes; eine Marke an einem Ende zeigt abgeschnittene Tiefen oder Lichter</translation>
    </message>
</context>
<context>
    <name>InspectorFormat</name>
    <message>
        <source>%1 EV</source>
        <translation>%1 EV</translation>
    </message>
    <message>
        <source>%1×</source>
        <translation>%1×</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>InspectorView</name>
    <message>
        <source>LUT</source>
        <translation>LUT</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>Per clip</source>
        <translation>Je Clip</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Convert remaining</source>
        <translation>Restliche konvertieren</translation>
    </message>
    <message>
        <source>Convert only the clips without a check, leaving the converted ones</source>
        <translation>Nur die Clips ohne Haken konvertieren, die konvertierten bleiben</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>The LUT, the watermark, the selected clip&apos;s adjustments and the export</source>
        <translation>Die LUT, das Wasserzeichen, die Korrekturen des gewählten Clips und der Export</translation>
    </message>
</context>
<context>
    <name>LUTFileReader</name>
    <message>
        <source>Iridas/Resolve .cube</source>
        <translation>Iridas/Resolve .cube</translation>
    </message>
    <message>
        <source>Lustre/Flame .3dl</source>
        <translation>Lustre/Flame .3dl</translation>
    </message>
    <message>
        <source>Pandora .m3d</source>
        <translation>Pandora .m3d</translation>
    </message>
    <message>
        <source>Cinespace .csp</source>
        <translation>Cinespace .csp</translation>
    </message>
    <message>
        <source>Imageworks .spi3d</source>
        <translation>Imageworks .spi3d</translation>
    </message>
    <message>
        <source>DaVinci .dat</source>
        <translation>DaVinci .dat</translation>
    </message>
    <message>
        <source>OpenColorIO cannot read it as a %1 file (%2).</source>
        <translation>OpenColorIO kann sie nicht als %1-Datei lesen (%2).</translation>
    </message>
    <message>
        <source>OpenColorIO&apos;s reading of this %1 file gives colours that are not numbers.</source>
        <translation>OpenColorIO liest aus dieser %1-Datei Farben, die keine Zahlen sind.</translation>
    </message>
    <message>
        <source>Files named .%1 are not a LUT format this program reads.</source>
        <translation>Dateien mit der Endung .%1 sind kein LUT-Format, das dieses Programm liest.</translation>
    </message>
    <message>
        <source>%1 LUTs are not supported: no reader here is checked against that format, and a wrong guess would grade in wrong colours. Export the look as .cube instead.</source>
        <translation>%1-LUTs werden nicht unterstützt: Kein Leser hier ist an diesem Format geprüft, und eine falsche Vermutung ergäbe falsche Farben. Exportieren Sie den Look stattdessen als .cube.</translation>
    </message>
</context>
<context>
    <name>LUTFiles</name>
    <message>
        <source>The LUT “%1” cannot be used: %2</source>
        <translation>Die LUT „%1“ kann nicht verwendet werden: %2</translation>
    </message>
    <message>
        <source>the file is %1 MB, and a LUT file may be at most %2 MB.</source>
        <translation>die Datei ist %1 MB groß, eine LUT-Datei darf höchstens %2 MB groß sein.</translation>
    </message>
</context>
<context>
    <name>LUTParseError</name>
    <message>
        <source>The LUT file could not be read.</source>
        <translation>Die LUT-Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The LUT has no valid 3D size.</source>
        <translation>Die LUT hat keine gültige 3D-Größe.</translation>
    </message>
    <message>
        <source>The LUT data is incomplete.</source>
        <translation>Die Daten der LUT sind unvollständig.</translation>
    </message>
    <message>
        <source>The LUT holds more rows than its size calls for.</source>
        <translation>Die LUT enthält mehr Zeilen, als ihre Größe vorsieht.</translation>
    </message>
    <message>
        <source>The LUT has a data line that is not three numbers.</source>
        <translation>Die LUT hat eine Datenzeile, die nicht aus drei Zahlen besteht.</translation>
    </message>
    <message>
        <source>The LUT&apos;s input range is not valid.</source>
        <translation>Der Eingabebereich der LUT ist ungültig.</translation>
    </message>
</context>
<context>
    <name>LookController</name>
    <message>
        <source>Reading the LUT “%1”…</source>
        <translation>LUT „%1“ wird gelesen…</translation>
    </message>
</context>
<context>
    <name>LutSection</name>
    <message>
        <source>Choose LUT…</source>
        <translation>LUT wählen…</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose the colour look-up table</source>
        <translation>Öffnet einen Dateidialog zur Wahl der Farb-Lookup-Tabelle (LUT)</translation>
    </message>
    <message>
        <source>Clear LUT</source>
        <translation>LUT entfernen</translation>
    </message>
    <message>
        <source>Exports and previews without a LUT</source>
        <translation>Export und Vorschau ohne LUT</translation>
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
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Ctrl+Shift+W</source>
        <translation>Ctrl+Shift+W</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>Ctrl+Shift+P</source>
        <translation>Ctrl+Shift+P</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Ctrl+.</source>
        <translation>Ctrl+.</translation>
    </message>
    <message>
        <source>Ctrl+Shift+R</source>
        <translation>Ctrl+Shift+R</translation>
    </message>
    <message>
        <source>Ctrl+Shift+.</source>
        <translation>Ctrl+Shift+.</translation>
    </message>
    <message>
        <source>&amp;Add Clips…</source>
        <translation>Clips &amp;hinzufügen…</translation>
    </message>
    <message>
        <source>Choose &amp;LUT…</source>
        <translation>&amp;LUT wählen…</translation>
    </message>
    <message>
        <source>Choose &amp;Watermark…</source>
        <translation>&amp;Wasserzeichen wählen…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Clip</source>
        <translation>&amp;Clip</translation>
    </message>
    <message>
        <source>Set &amp;In &amp;&amp; Out…</source>
        <translation>&amp;In- und Out-Punkt setzen…</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>Ab&amp;spielen</translation>
    </message>
    <message>
        <source>Play &amp;All</source>
        <translation>&amp;Alle abspielen</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>&amp;Convert All</source>
        <translation>Alle &amp;konvertieren</translation>
    </message>
    <message>
        <source>Convert &amp;Remaining</source>
        <translation>&amp;Restliche konvertieren</translation>
    </message>
    <message>
        <source>Re&amp;try Failed Clips</source>
        <translation>Fehlgeschlagene Clips &amp;wiederholen</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>Stop &amp;After Current Clip</source>
        <translation>Nach dem aktuellen Clip st&amp;oppen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>&amp;About Loomcut</source>
        <translation>Ü&amp;ber Loomcut</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>Pau&amp;se</translation>
    </message>
    <message>
        <source>Stop Play &amp;All</source>
        <translation>&amp;Alle anhalten</translation>
    </message>
</context>
<context>
    <name>OutputSection</name>
    <message>
        <source>Choose folder…</source>
        <translation>Ordner wählen…</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner anzeigen</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Kein Ordner gewählt</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Where the converted files are written</source>
        <translation>Wohin die konvertierten Dateien geschrieben werden</translation>
    </message>
    <message>
        <source>Opens a dialog to choose the folder the export writes to</source>
        <translation>Öffnet einen Dialog zur Wahl des Ordners, in den der Export schreibt</translation>
    </message>
    <message>
        <source>Opens the output folder in the file manager</source>
        <translation>Öffnet den Ausgabeordner in der Dateiverwaltung</translation>
    </message>
</context>
<context>
    <name>PreviewController</name>
    <message>
        <source>No audio output was found: clips play without sound.</source>
        <translation>Keine Audioausgabe gefunden: Clips werden ohne Ton abgespielt.</translation>
    </message>
    <message>
        <source>The live preview could not use this LUT, so it shows the clip without the grade. The export still applies it.</source>
        <translation>Die Live-Vorschau kann diese LUT nicht verwenden und zeigt den Clip daher ohne Grading. Der Export wendet sie trotzdem an.</translation>
    </message>
    <message>
        <source>Adjustments applied to all clips.</source>
        <translation>Korrekturen auf alle Clips angewendet.</translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Click and hold to see the original</source>
        <translation>Klicken und halten, um das Original zu sehen</translation>
    </message>
    <message>
        <source>Set In &amp;&amp; Out…</source>
        <translation>In- und Out-Punkt setzen…</translation>
    </message>
    <message>
        <source>Open a window with the original clip to set in and out points</source>
        <translation>Öffnet ein Fenster mit dem Originalclip, um In- und Out-Punkt zu setzen</translation>
    </message>
    <message>
        <source>Add clips to see a preview</source>
        <translation>Clips hinzufügen, um eine Vorschau zu sehen</translation>
    </message>
    <message>
        <source>Loading preview…</source>
        <translation>Vorschau wird geladen…</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Graded</source>
        <translation>Korrigiert</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>This format can’t be played live; scrub the timeline for stills</source>
        <translation>Dieses Format kann nicht live abgespielt werden; ziehen Sie auf der Zeitleiste für Standbilder</translation>
    </message>
    <message>
        <source>Stop playing all clips</source>
        <translation>Wiedergabe aller Clips beenden</translation>
    </message>
    <message>
        <source>Play every clip in list order</source>
        <translation>Alle Clips in der Reihenfolge der Liste abspielen</translation>
    </message>
    <message>
        <source>Full clip</source>
        <translation>Ganzer Clip</translation>
    </message>
    <message>
        <source>Split Comparison</source>
        <translation>Geteilte Ansicht</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Show the original left and the grade right of a divider you can drag</source>
        <translation>Zeigt links das Original und rechts das Grading, getrennt durch eine verschiebbare Linie</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>Vergleich</translation>
    </message>
    <message>
        <source>Original | Graded</source>
        <translation>Original | Korrigiert</translation>
    </message>
    <message>
        <source>Check Export</source>
        <translation>Export prüfen</translation>
    </message>
    <message>
        <source>Render this frame through the export&apos;s own filters and show it left of the divider</source>
        <translation>Berechnet dieses Bild mit den Filtern des Exports und zeigt es links der Trennlinie</translation>
    </message>
    <message>
        <source>Export | Preview</source>
        <translation>Export | Vorschau</translation>
    </message>
    <message>
        <source>Rendering the frame as the export makes it…</source>
        <translation>Das Bild wird berechnet, wie der Export es erzeugt…</translation>
    </message>
    <message>
        <source>Export against the preview: mean difference %1 code values</source>
        <translation>Export gegen Vorschau: mittlere Abweichung %1 Tonwertstufen</translation>
    </message>
    <message>
        <source>The selected clip with its grade; Space plays and pauses</source>
        <translation>Der gewählte Clip mit seinem Grading; die Leertaste startet und pausiert</translation>
    </message>
    <message>
        <source>Preview picture</source>
        <translation>Vorschaubild</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Where the preview is in the clip&apos;s in-to-out window</source>
        <translation>Wo die Vorschau zwischen In- und Out-Punkt des Clips steht</translation>
    </message>
    <message>
        <source>Set In &amp; Out…</source>
        <translation>In- und Out-Punkt setzen…</translation>
    </message>
    <message>
        <source>Stop Play All</source>
        <translation>Alle abspielen beenden</translation>
    </message>
    <message>
        <source>Play All</source>
        <translation>Alle abspielen</translation>
    </message>
    <message>
        <source>&amp;Split Comparison</source>
        <translation>&amp;Geteilte Ansicht</translation>
    </message>
    <message>
        <source>Check &amp;Export</source>
        <translation>&amp;Export prüfen</translation>
    </message>
    <message>
        <source>Show &amp;Histogram</source>
        <translation>&amp;Histogramm zeigen</translation>
    </message>
    <message>
        <source>Show Export &amp;Colours</source>
        <translation>Export&amp;farben zeigen</translation>
    </message>
    <message>
        <source>Grade the preview with the export&apos;s own formulas, so that it shows the colours the export writes</source>
        <translation>Die Vorschau mit den Formeln des Exports graden, damit sie die Farben zeigt, die der Export schreibt</translation>
    </message>
    <message>
        <source>(Preview ▸ Show Export Colours shows the export&apos;s colours)</source>
        <translation>(Vorschau ▸ Exportfarben zeigen zeigt die Farben des Exports)</translation>
    </message>
</context>
<context>
    <name>PreviewRenderer</name>
    <message>
        <source>no OpenGL</source>
        <translation>kein OpenGL</translation>
    </message>
    <message>
        <source>CPU grade (%1)</source>
        <translation>Korrektur auf der CPU (%1)</translation>
    </message>
    <message>
        <source>GPU grade (%1)</source>
        <translation>Korrektur auf der GPU (%1)</translation>
    </message>
    <message>
        <source>stills only (no display)</source>
        <translation>nur Standbilder (keine Anzeige)</translation>
    </message>
</context>
<context>
    <name>QuitGuard</name>
    <message>
        <source>Quit Loomcut</source>
        <translation>Loomcut beenden</translation>
    </message>
    <message>
        <source>Stop the conversion and quit?</source>
        <translation>Die Konvertierung stoppen und beenden?</translation>
    </message>
    <message>
        <source>The clips being converted now are not kept.</source>
        <translation>Die Clips, die gerade konvertiert werden, werden nicht behalten.</translation>
    </message>
    <message>
        <source>&amp;Stop and Quit</source>
        <translation>&amp;Stoppen und beenden</translation>
    </message>
</context>
<context>
    <name>RecentLUTsMenu</name>
    <message>
        <source>&amp;Recent LUTs</source>
        <translation>&amp;Zuletzt verwendete LUTs</translation>
    </message>
    <message>
        <source>&amp;Clear Menu</source>
        <translation>Menü &amp;leeren</translation>
    </message>
</context>
<context>
    <name>RunEstimate</name>
    <message>
        <source>a few seconds left</source>
        <translation>noch wenige Sekunden</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>noch etwa %1 s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>noch etwa %1 min</translation>
    </message>
    <message>
        <source>about %1 h left</source>
        <translation>noch etwa %1 h</translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation>noch etwa %1 h %2 min</translation>
    </message>
    <message>
        <source>%1× real time</source>
        <translation>%1× Echtzeit</translation>
    </message>
</context>
<context>
    <name>RunNotifier</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Loomcut</source>
        <translation>Loomcut</translation>
    </message>
</context>
<context>
    <name>ShortcutsWindow</name>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Preview (when the picture has focus)</source>
        <translation>Vorschau (wenn das Bild den Fokus hat)</translation>
    </message>
    <message>
        <source>Play or pause</source>
        <translation>Abspielen oder anhalten</translation>
    </message>
    <message>
        <source>Move the split divider</source>
        <translation>Trennlinie des Vergleichs verschieben</translation>
    </message>
    <message>
        <source>%1, %2; with %3 farther</source>
        <translation>%1, %2; mit %3 weiter</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Umschalt</translation>
    </message>
    <message>
        <source>Move the watermark (when it has focus)</source>
        <translation>Wasserzeichen verschieben (wenn es den Fokus hat)</translation>
    </message>
    <message>
        <source>Arrow keys; with %1 farther</source>
        <translation>Pfeiltasten; mit %1 weiter</translation>
    </message>
    <message>
        <source>In &amp; Out window</source>
        <translation>Fenster „In und Out“</translation>
    </message>
    <message>
        <source>Play or pause the original</source>
        <translation>Original abspielen oder anhalten</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Set the in point</source>
        <translation>In-Punkt setzen</translation>
    </message>
    <message>
        <source>Set the out point</source>
        <translation>Out-Punkt setzen</translation>
    </message>
    <message>
        <source>Step a frame</source>
        <translation>Ein Bild weiter</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Step a second</source>
        <translation>Eine Sekunde weiter</translation>
    </message>
    <message>
        <source>Go to the in or out point</source>
        <translation>Zum In- oder Out-Punkt</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Clip list</source>
        <translation>Clipliste</translation>
    </message>
    <message>
        <source>Remove the selected clip</source>
        <translation>Ausgewählten Clip entfernen</translation>
    </message>
</context>
<context>
    <name>StatusBarView</name>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>%1 clip</source>
        <translation>%1 Clip</translation>
    </message>
    <message>
        <source>%1 clips</source>
        <translation>%1 Clips</translation>
    </message>
    <message>
        <source>no LUT</source>
        <translation>keine LUT</translation>
    </message>
    <message>
        <source>Stop After Current Clip</source>
        <translation>Nach dem aktuellen Clip stoppen</translation>
    </message>
    <message>
        <source>Retry Failed Clips</source>
        <translation>Fehlgeschlagene Clips wiederholen</translation>
    </message>
    <message>
        <source>Conversion progress</source>
        <translation>Fortschritt der Konvertierung</translation>
    </message>
    <message>
        <source>How much of the whole run is done</source>
        <translation>Wie viel des ganzen Laufs erledigt ist</translation>
    </message>
    <message>
        <source>Stops the conversion now; the clip being converted is not kept</source>
        <translation>Stoppt die Konvertierung sofort; der laufende Clip wird nicht behalten</translation>
    </message>
    <message>
        <source>Finishes the clip being converted, then stops</source>
        <translation>Stellt den laufenden Clip fertig und stoppt dann</translation>
    </message>
    <message>
        <source>Converts again the clips that failed</source>
        <translation>Konvertiert die fehlgeschlagenen Clips erneut</translation>
    </message>
</context>
<context>
    <name>ToolFailure</name>
    <message>
        <source>%1 has no video stream.</source>
        <translation>%1 hat keinen Videostream.</translation>
    </message>
    <message>
        <source>%1 is empty: it holds no video.</source>
        <translation>%1 ist leer: die Datei enthält kein Video.</translation>
    </message>
    <message>
        <source>%1 is not a video file that can be read.</source>
        <translation>%1 ist keine lesbare Videodatei.</translation>
    </message>
    <message>
        <source>%1 is damaged: its video cannot be read.</source>
        <translation>%1 ist beschädigt: das Video kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>There is no space left on the disk to write %1.</source>
        <translation>Auf dem Datenträger ist kein Platz mehr, um %1 zu schreiben.</translation>
    </message>
    <message>
        <source>%1 cannot be read: permission denied.</source>
        <translation>%1 kann nicht gelesen werden: Zugriff verweigert.</translation>
    </message>
    <message>
        <source>%1 cannot be written: permission denied.</source>
        <translation>%1 kann nicht geschrieben werden: Zugriff verweigert.</translation>
    </message>
    <message>
        <source>%1 could not be saved: the output folder %2 is missing. Choose an output folder that exists and convert it again.</source>
        <translation>%1 konnte nicht gespeichert werden: Der Ausgabeordner %2 fehlt. Wählen Sie einen vorhandenen Ausgabeordner und konvertieren Sie erneut.</translation>
    </message>
    <message>
        <source>%1 could not be saved: its file in %2 was removed while it was written. Convert it again.</source>
        <translation>%1 konnte nicht gespeichert werden: Die Datei in %2 wurde während des Schreibens entfernt. Konvertieren Sie erneut.</translation>
    </message>
    <message>
        <source>%1 was not converted: ffmpeg ended without an error, but the file it wrote holds no video. Convert it again.</source>
        <translation>%1 wurde nicht konvertiert: ffmpeg endete ohne Fehler, aber die geschriebene Datei enthält kein Video. Konvertieren Sie erneut.</translation>
    </message>
    <message>
        <source>%1 could not be saved: %2 is on a read-only disk. Choose another output folder and convert it again.</source>
        <translation>%1 konnte nicht gespeichert werden: %2 liegt auf einem schreibgeschützten Datenträger. Wählen Sie einen anderen Ausgabeordner und konvertieren Sie erneut.</translation>
    </message>
    <message>
        <source>%1 is no longer where it was added: it was moved, renamed or deleted. Add it again from where it is now.</source>
        <translation>%1 ist nicht mehr dort, wo die Datei hinzugefügt wurde: Sie wurde verschoben, umbenannt oder gelöscht. Fügen Sie sie von ihrem jetzigen Ort erneut hinzu.</translation>
    </message>
</context>
<context>
    <name>ToolRunner</name>
    <message>
        <source>%1 crashed (%2: %3).</source>
        <translation>%1 ist abgestürzt (%2: %3).</translation>
    </message>
    <message>
        <source>Could not start %1: %2</source>
        <translation>%1 konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>FFmpeg stopped with code %1.</source>
        <translation>FFmpeg wurde mit Code %1 beendet.</translation>
    </message>
</context>
<context>
    <name>TrimEditorView</name>
    <message>
        <source>Original video · no LUT or grade</source>
        <translation>Originalvideo · ohne LUT und Grading</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Close the window (%1)</source>
        <translation>Fenster schließen (%1)</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>%1 / %2: one frame · %3 / %4: one second · %5 / %6: in and out point</source>
        <translation>%1 / %2: ein Bild · %3 / %4: eine Sekunde · %5 / %6: In- und Out-Punkt</translation>
    </message>
    <message>
        <source>Set In</source>
        <translation>In setzen</translation>
    </message>
    <message>
        <source>Set the in point to the current frame (%1)</source>
        <translation>In-Punkt auf das aktuelle Bild setzen (%1)</translation>
    </message>
    <message>
        <source>Set Out</source>
        <translation>Out setzen</translation>
    </message>
    <message>
        <source>Set the out point to the current frame (%1)</source>
        <translation>Out-Punkt auf das aktuelle Bild setzen (%1)</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Use the full clip</source>
        <translation>Den ganzen Clip verwenden</translation>
    </message>
    <message>
        <source>No clip selected</source>
        <translation>Kein Clip gewählt</translation>
    </message>
    <message>
        <source>Keep %1</source>
        <translation>%1 behalten</translation>
    </message>
    <message>
        <source>Select a clip to set in and out points</source>
        <translation>Wählen Sie einen Clip, um In- und Out-Punkt zu setzen</translation>
    </message>
    <message>
        <source>This format can’t be played here</source>
        <translation>Dieses Format kann hier nicht abgespielt werden</translation>
    </message>
    <message>
        <source>Pause (%1 or %2)</source>
        <translation>Pause (%1 oder %2)</translation>
    </message>
    <message>
        <source>Play original (%1)</source>
        <translation>Original abspielen (%1)</translation>
    </message>
    <message>
        <source>In &amp; Out</source>
        <translation>In &amp; Out</translation>
    </message>
    <message>
        <source>The original clip, to set the part of it that is converted</source>
        <translation>Der Originalclip, um den Teil festzulegen, der konvertiert wird</translation>
    </message>
    <message>
        <source>Timeline</source>
        <translation>Zeitleiste</translation>
    </message>
    <message>
        <source>Reset in and out</source>
        <translation>In und Out zurücksetzen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play original</source>
        <translation>Original abspielen</translation>
    </message>
</context>
<context>
    <name>TrimEditorWindow</name>
    <message>
        <source>In &amp; Out</source>
        <translation>In &amp; Out</translation>
    </message>
</context>
<context>
    <name>TrimTimeline</name>
    <message>
        <source>%1, in %2, out %3</source>
        <translation>%1, In %2, Out %3</translation>
    </message>
</context>
<context>
    <name>WatermarkImage</name>
    <message>
        <source>Could not read that watermark. Use a PNG or SVG with transparency.</source>
        <translation>Dieses Wasserzeichen konnte nicht gelesen werden. Verwenden Sie ein PNG oder SVG mit Transparenz.</translation>
    </message>
    <message>
        <source>The watermark “%1” is %2 × %3 pixels, more than can be read in this format. Save it as a PNG, or at most %4 pixels a side.</source>
        <translation>Das Wasserzeichen „%1“ ist %2 × %3 Pixel groß, mehr als sich in diesem Format lesen lässt. Speichern Sie es als PNG oder mit höchstens %4 Pixeln Kantenlänge.</translation>
    </message>
    <message>
        <source>The watermark “%1” could not be read: %2</source>
        <translation>Das Wasserzeichen „%1“ konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The watermark “%1” could not be opened.</source>
        <translation>Das Wasserzeichen „%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The watermark “%1” is %2 MB, and a watermark file may be at most %3 MB.</source>
        <translation>Das Wasserzeichen „%1“ ist %2 MB groß, eine Wasserzeichendatei darf höchstens %3 MB groß sein.</translation>
    </message>
</context>
<context>
    <name>WatermarkPlacementView</name>
    <message>
        <source>Watermark placement</source>
        <translation>Lage des Wasserzeichens</translation>
    </message>
    <message>
        <source>Drag the watermark to place it, or a corner to resize it</source>
        <translation>Ziehen Sie das Wasserzeichen an seinen Platz oder an einer Ecke, um die Größe zu ändern</translation>
    </message>
</context>
<context>
    <name>WatermarkSection</name>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>Reset position</source>
        <translation>Position zurücksetzen</translation>
    </message>
    <message>
        <source>Drag the watermark on the preview to place it. Drag a corner to resize.</source>
        <translation>Ziehen Sie das Wasserzeichen in der Vorschau an seinen Platz. Ziehen Sie an einer Ecke, um die Größe zu ändern.</translation>
    </message>
    <message>
        <source>Choose watermark…</source>
        <translation>Wasserzeichen wählen…</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose a PNG or SVG image</source>
        <translation>Öffnet einen Dateidialog zur Wahl eines PNG- oder SVG-Bildes</translation>
    </message>
    <message>
        <source>Clear watermark</source>
        <translation>Wasserzeichen entfernen</translation>
    </message>
    <message>
        <source>Exports and previews without a watermark</source>
        <translation>Export und Vorschau ohne Wasserzeichen</translation>
    </message>
    <message>
        <source>Watermark size</source>
        <translation>Größe des Wasserzeichens</translation>
    </message>
    <message>
        <source>The watermark&apos;s width as a share of the picture&apos;s width</source>
        <translation>Breite des Wasserzeichens als Anteil der Bildbreite</translation>
    </message>
    <message>
        <source>Watermark opacity</source>
        <translation>Deckkraft des Wasserzeichens</translation>
    </message>
    <message>
        <source>How much of the picture shows through the watermark</source>
        <translation>Wie viel des Bildes durch das Wasserzeichen scheint</translation>
    </message>
    <message>
        <source>Reset watermark position</source>
        <translation>Position des Wasserzeichens zurücksetzen</translation>
    </message>
    <message>
        <source>Puts the watermark back in the bottom right corner</source>
        <translation>Setzt das Wasserzeichen zurück in die Ecke unten rechts</translation>
    </message>
</context>
<context>
    <name>filters</name>
    <message>
        <source>%1-bit source: exported 10-bit (Main10)</source>
        <translation>%1-Bit-Quelle: als 10 Bit exportiert (Main10)</translation>
    </message>
    <message>
        <source>%1-bit source: exported 8-bit with H.264; choose HEVC to keep 10 bits</source>
        <translation>%1-Bit-Quelle: mit H.264 als 8 Bit exportiert; wählen Sie HEVC, um 10 Bit zu behalten</translation>
    </message>
    <message>
        <source>HDR (PQ) — graded and exported as SDR</source>
        <translation>HDR (PQ) – als SDR farbkorrigiert und exportiert</translation>
    </message>
    <message>
        <source>HDR (HLG) — graded and exported as SDR</source>
        <translation>HDR (HLG) – als SDR farbkorrigiert und exportiert</translation>
    </message>
    <message>
        <source>%1-bit</source>
        <translation>%1 Bit</translation>
    </message>
    <message>
        <source>interlaced</source>
        <translation>Zeilensprung</translation>
    </message>
</context>
<context>
    <name>probe</name>
    <message>
        <source>ffprobe did not answer within %1 s.</source>
        <translation>ffprobe hat nicht innerhalb von %1 s geantwortet.</translation>
    </message>
</context>
</TS>
