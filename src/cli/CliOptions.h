#pragma once

#include "Models/EncodeSettings.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

enum class CliCommand { help, version, probe, convert, still, grade };

// The encoder family --encoder pins, on every machine alike.
enum class EncoderPin { software, nvenc, vaapi };

// What the command line asked for. Values the user did not give stay absent, so that the model's own
// defaults apply.
struct CliOptions {
    CliCommand command = CliCommand::help;
    // For help: the command whose options it shows (help itself for the whole program).
    CliCommand helpTopic = CliCommand::help;
    // As given: "-" reads a list from standard input, a folder stands for the videos in it.
    QStringList files;
    // The options as they were written (each with its value), in order, without the files: a command
    // printed for the user repeats them exactly.
    QStringList optionArguments;

    std::optional<QString> output; // a folder for convert, a PNG or JPEG file for still and grade
    std::optional<QString> lut;
    std::optional<double> exposure;
    std::optional<double> contrast;
    std::optional<double> saturation;
    std::optional<double> temperature;

    std::optional<double> inPoint;
    std::optional<double> outPoint;
    std::optional<VideoCodec> codec;
    std::optional<QualityPreset> quality;
    bool removeAudio = false;
    bool keepHdr = false;
    bool combine = false;
    bool keepGoing = false; // a failed clip leaves the others to convert
    bool dryRun = false;
    std::optional<int> jobs;   // clips converted at once; absent picks from the machine and the clips
    std::optional<int> pieces; // pieces of one long clip at once; absent picks from the cores left over
    std::optional<QString> watermark;
    std::optional<double> wmX;
    std::optional<double> wmY;
    std::optional<double> wmWidth;
    std::optional<double> wmOpacity;

    std::optional<double> at;
    int width = 1280;
    bool overwrite = false;

    std::optional<QString> filesFrom; // a list of paths, one a line or NUL-separated; "-" is standard input
    bool recursive = false;           // folders bring the videos of their subfolders too
    bool skipExisting = false;
    bool json = false;
    std::optional<QString> manifest;
    bool quiet = false;
    bool verbose = false;
    std::optional<EncoderPin> encoder;

    bool hasWatermarkLayout() const { return wmX || wmY || wmWidth || wmOpacity; }
};

// One line naming what was wrong, without the program name.
struct CliUsageError {
    QString message;
};

// Reads the arguments after the program name.
std::variant<CliOptions, CliUsageError> parseCliArguments(const QStringList& arguments);

// The image format that still and grade write for an output name ("png", "jpeg"), from its extension.
std::optional<const char*> imageFormatOf(const QString& path);

// Why the trim asked for cannot be cut exactly from a clip of that probed duration, naming the clip; absent
// when it can. minimumWindow is the shortest piece the trim rules allow for that clip.
std::optional<QString> trimProblem(const CliOptions& options, const QString& clip, double duration,
                                   double minimumWindow);
