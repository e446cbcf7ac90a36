#pragma once

#include "Engine/CancelToken.h"
#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegError.h"
#include "Engine/FFmpegOutput.h"
#include "Engine/MediaInfo.h"
#include "Models/EncodeSettings.h"
#include "Models/Grade.h"
#include "Models/VideoNormalization.h"
#include "Models/WatermarkOverlay.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one way Loomcut runs the external ffmpeg and ffprobe tools: finding them, running them with
// cancellation, and turning their exit into a result or an FFmpegError. Lives on the main thread; every
// callback it makes arrives there too.
class WorkingFile;

class FFmpegService : public QObject {
    Q_OBJECT

public:
    using LineHandler = std::function<void(const QString& line)>;
    using ProgressHandler = std::function<void(double fraction)>;

    // Everything one clip conversion needs. width and height are the source's displayed size.
    struct ConversionRequest {
        QString input;
        QString output;
        std::optional<QString> lutPath;
        Grade grade;
        EncodeSettings settings;
        double duration = 0; // of the output: the trimmed length when trimming; the base of progress
        double startTime = 0;
        bool trim = false;
        int width = 0, height = 0;
        bool hasAudio = false;
        // The clip's audio tracks as probed; empty when unknown, which is taken as one track of unknown
        // kind (copied when it may be, else stereo AAC).
        QList<AudioTrack> audioTracks;
        // Data tracks (by number among the clip's data tracks) copied into the output of a whole clip.
        QList<int> dataTracks;
        // The timecode of the output's first frame; empty when the clip has none.
        QString timecode;
        std::optional<VideoNormalization> normalization;
        std::optional<WatermarkOverlay> watermark;
        // The source's colour space as ffprobe names it; empty when untagged.
        QString colorSpace;
        // The rest of how the source's pixels are read: HDR, range, depth, fields.
        VideoColour colour;
        // A cube baked from the grade's RGB stages (GradeBaker), looked up in their place.
        std::optional<QString> bakedCube;
        // Where the finished file goes when a file of the output's name appeared while ffmpeg wrote.
        ffmpegoutput::NameIfTaken nameIfTaken;
    };

    // A service that keeps an encoder catalog of its own, or one that uses the given catalog, which must
    // outlive it (one answer for every service of a program).
    explicit FFmpegService(QObject* parent = nullptr);
    explicit FFmpegService(EncoderCatalog& encoders, QObject* parent = nullptr);
    ~FFmpegService() override;

    // Path of a tool: beside the program (helpers/, ../libexec/loomcut/), then PATH. When nothing is found
    // the first candidate comes back and running it fails with missingBinary.
    static QString binaryURL(const QString& name);

    // Runs a tool to its end and returns its standard output. onStdout receives each complete line as it
    // arrives. Cancelling the token is the one way to stop a tool: it is asked to end and killed two seconds
    // later if it is still running; the run then ends as cancelled. workingDirectory, when given, is where
    // the tool runs (relative names in its arguments are read from there).
    QCoro::Task<Result<QString>> run(QString executable, QStringList arguments, LineHandler onStdout = {},
                                     CancelTokenPtr cancel = {}, QString workingDirectory = {});

    // Called with every tool command as it starts (a verbose command line shows them).
    using CommandObserver = std::function<void(const QString& program, const QStringList& arguments)>;
    void setCommandObserver(CommandObserver observer) { commandObserver_ = std::move(observer); }

    // How long a tool gets to end after the terminate request before it is killed.
    static constexpr int killDelayMs = 2000;

    // Probing: duration, displayed frame size, codec, pixel format, rate, audio and rotation of a clip.
    QCoro::Task<Result<MediaInfo>> probe(QString path, CancelTokenPtr cancel = {});
    static QStringList probeArguments(const QString& path);
    // For a clip whose container and streams give no duration: its packets' times (no decoding), and the
    // end of the last of them.
    static QStringList lastPacketArguments(const QString& path);
    static std::optional<double> endOfLastPacket(const QString& csv);
    // The rate a clip is taken to have from its nominal (r_frame_rate) and average rates.
    static std::optional<double> clipRate(std::optional<double> nominal, std::optional<double> average);
    static constexpr double maximumCameraFps = 240;
    // How long one probe may take before it fails; long enough for a slow disk, short of a hang.
    void setProbeTimeout(int milliseconds) { probeTimeoutMs_ = milliseconds; }
    static Result<MediaInfo> parseProbeOutput(const QString& json);
    // Lenient readers of ffprobe's JSON members: numbers or texts of numbers.
    static double doubleValue(const QJsonValue& value);
    static qint64 intValue(const QJsonValue& value);
    static std::optional<double> frameRate(const QJsonValue& value);
    // The colour facts of a video stream in ffprobe's JSON, and the members and side data that hold them.
    static VideoColour probedColour(const QJsonObject& stream);
    static QString probedColourEntries();
    static QString probedColourSideData();
    // A stream that may hold fields but does not say: a short idet pass tells ("tt", "bb" or
    // "progressive"; empty when the clip cannot be read).
    static bool needsFieldCheck(const MediaInfo& info);
    // HDR10 metadata that the stream's side data does not hold may sit in the first frame's (HEVC SEI).
    static bool needsFrameHdrMetadata(const MediaInfo& info);
    static QStringList frameHdrMetadataArguments(const QString& path);
    static void readFrameHdrMetadata(const QString& json, VideoColour& colour);
    static constexpr int fieldCheckFrames = 60;
    static QStringList fieldCheckArguments(const QString& path);
    static QString fieldOrderFromCheck(const QString& output);
    QCoro::Task<QString> checkFields(QString path, CancelTokenPtr cancel = {});

    // Filter texts. A path inside a filter argument survives both levels of ffmpeg's unescaping.
    static QString escapeFilterPath(const QString& path);
    // The grade's stages that work on the RGB picture (exposure, LUT, white balance, saturation), in the
    // chain's order; empty when none of them changes anything.
    static QStringList rgbStages(const std::optional<QString>& lutPath, const Grade& grade);
    // Whether the grade has a stage that only a cube can stand in for cheaply: exposure, a LUT or a white
    // balance (saturation alone costs less than a cube look-up).
    static bool worthACube(const std::optional<QString>& lutPath, const Grade& grade);
    // The YUV matrix swscale is told to write for a source of this colour space (ffprobe's name); empty
    // for an untagged or unknown one, which is read and written as BT.601, as the preview shows it.
    static QString yuvMatrix(const QString& colorSpace);
    // The colour space a source is read and written by: its own, or for an untagged one what a player
    // guesses from the size (BT.709 for HD, BT.601 below), in the preview, the stills and the export alike.
    static QString effectiveColorSpace(const QString& colorSpace, int width, int height);
    // What brings a source's picture to progressive SDR before the grade: its matrix set where the stream
    // leaves it unsaid, fields woven into frames (bwdif, one frame per frame), PQ or HLG tone-mapped to
    // BT.709. Empty for an ordinary tagged progressive SDR clip.
    static QStringList sourceFilters(const QString& colorSpace, const VideoColour& colour, int width,
                                     int height, bool toneMap = true);
    // Whether a conversion keeps the clip's HDR: asked for, HEVC, and a PQ or HLG source.
    static bool keepsHdr(const ConversionRequest& request);
    static QString toneMapFilters(const VideoColour& colour, const QString& colorSpace);
    // The peak the tone curve maps to white, in units of 100 cd/m².
    static double toneMapPeak(const VideoColour& colour);
    // How a conversion writes the picture: the filters before the grade, the matrix back to YUV, the
    // pixel format (10 bits for a deeper source with HEVC) and the tags that describe the result.
    struct ColourPlan {
        QStringList sourceFilters;
        QString colorSpace;
        QString pixelFormat;
        bool tenBit = false;
        QStringList tagArguments;
        QStringList encoderOptions;
        // Joined to the software HEVC encoder's -x265-params: the HDR10 signalling of a kept HDR clip.
        QString x265Params;
    };
    static ColourPlan colourPlan(const ConversionRequest& request, const EncoderChoice& encoder);
    // The Export card's word on depth for this source and codec; empty for an 8-bit source.
    static QString depthNote(const VideoColour& colour, VideoCodec codec);
    // What a clip's row, the inspector and the command line say of its colours; empty for ordinary video.
    static QString colourLabel(const VideoColour& colour);
    struct GraphOptions {
        // A cube that already holds rgbStages(): it is looked up instead of running them.
        std::optional<QString> bakedCube;
        // The source's colour space (ffprobe's name), so that the picture goes back to YUV by its matrix.
        QString colorSpace;
        // The source's filters of colourPlan(), run before the picture comes into RGB.
        QStringList sourceFilters;
    };
    static QString filterGraph(std::optional<QString> lutPath, const Grade& grade,
                               std::optional<VideoNormalization> normalization,
                               const QString& outputPixelFormat, const GraphOptions& options = {});
    // Input 0 is the clip, input 1 the watermark PNG; the result ends in [vout] with outputFormat.
    static QString watermarkFilterComplex(const QString& grade, const WatermarkOverlay& watermark,
                                          int outputWidth, int outputHeight,
                                          const QString& outputFormat = QStringLiteral("yuv420p"),
                                          const QString& colorSpace = {});

    // The encoder this machine uses for a codec, chosen once by the service's catalog.
    QCoro::Task<EncoderChoice> encoderFor(VideoCodec codec);
    EncoderCatalog& encoders() const { return *encoders_; }
    // run() as the catalog calls it; once this service is gone, a run asked for ends as cancelled.
    EncoderCatalog::ToolRunner toolRunner();

    // One clip into one graded MP4. The file appears only when ffmpeg succeeded, under the output's name or
    // the one the request's nameIfTaken gives; the result is the name it got.
    static QStringList conversionArguments(const ConversionRequest& request, const EncoderChoice& encoder);
    QCoro::Task<Result<QString>> convertClip(ConversionRequest request, ProgressHandler onProgress,
                                             CancelTokenPtr cancel = {});
    // The audio of a conversion: inputs of silence to add after the others (the first of them gets the
    // index given) and the output options. Every track is kept in order; a track is copied when the MP4
    // can hold it as it is and nothing is cut, else written as AAC with its own channel count.
    struct AudioArguments {
        QStringList inputs;
        QStringList output;
    };
    static AudioArguments audioArguments(const ConversionRequest& request, int firstExtraInput);
    static int aacBitrateKbps(int channels);

    // The fraction of a progress line ("out_time_ms=" in microseconds), if it is one.
    static std::optional<double> progressFraction(const QString& line, double duration);

    // Joining converted parts: by stream copy when their streams match, else (or when the copy fails) by
    // encoding them again. Every part must be readable. The file appears only when whole, named as a
    // conversion's output is; the result is the name it got. The list of parts is a working file of its
    // own beside the first part, and ffmpeg runs there.
    //
    // The list's text: parts in listFolder by their names (so that no folder path, whatever characters
    // it holds, is ever written into the list or read back as a URL), others by their absolute paths.
    static QString concatListText(const QStringList& inputs, const QString& listFolder = {});
    // A name for a list of parts that no other join uses.
    static QString uniqueConcatListName();
    // listPath is passed as it is: relative to where ffmpeg runs.
    static QStringList concatArguments(const QString& listPath, const QString& output, bool copyStreams,
                                       const EncodeSettings& settings, int width, int height,
                                       const EncoderChoice& encoder, const QString& creationTime = {},
                                       int audioTracks = 1);
    QCoro::Task<Result<QString>> concatenate(QStringList inputs, QString output, double duration,
                                             EncodeSettings settings, int width, int height,
                                             ProgressHandler onProgress, CancelTokenPtr cancel = {},
                                             ffmpegoutput::NameIfTaken nameIfTaken = {},
                                             QString creationTime = {}, int audioTracks = 1);
    // The creation_time container tag of a file (ISO 8601 text), empty when it has none.
    QCoro::Task<QString> creationTime(QString path, CancelTokenPtr cancel = {});

    // One still frame of a clip as an 8-bit RGB image.
    // sourceFilters (of sourceFilters()) bring it to progressive SDR first, as in the export.
    static QStringList extractFrameArguments(const QString& from, double at, const QString& output, int width,
                                             const QStringList& sourceFilters = {});
    QCoro::Task<Result<void>> extractFrame(QString from, double at, QString output, int width,
                                           CancelTokenPtr cancel = {}, QStringList sourceFilters = {});
    // Still frames of several clips in one ffmpeg call, each as extractFrame makes it: the tool's start-up,
    // most of a small picture's cost, is paid once. Fails whole when any clip cannot be read.
    struct FrameRequest {
        QString from;
        double at = 0;
        QString output;
        QStringList sourceFilters;
    };
    static QStringList extractFramesArguments(const QList<FrameRequest>& frames, int width);
    QCoro::Task<Result<void>> extractFrames(QList<FrameRequest> frames, int width,
                                            CancelTokenPtr cancel = {});
    // The frame at `at` through exactly the filters the conversion of `request` runs, then scaled to
    // `width` as the preview's frames are and written as an 8-bit RGB image: what the export will hold.
    static QStringList exportFrameArguments(const ConversionRequest& request, double at,
                                            const QString& output, int width);

private:
    // A fresh working file for output, held by this service: when the service ends with a run still
    // suspended (the program quits mid-run), the file goes with it.
    std::unique_ptr<WorkingFile> claimWorkingFile(const QString& output);
    // Whether the working file ffmpeg reported as written is a video: readable, with a picture stream and a
    // length. A file that is not never gets a final name. input names the clip (empty for a join).
    QCoro::Task<Result<void>> checkWritten(QString working, QString input, QString output,
                                           CancelTokenPtr cancel);
    static void readHdrSideData(const QJsonObject& owner, VideoColour& colour);
    QCoro::Task<Result<void>> runConcat(QString listFolder, QString listName, QString output, double duration,
                                        bool copyStreams, EncodeSettings settings, int width, int height,
                                        EncoderChoice encoder, ProgressHandler onProgress,
                                        CancelTokenPtr cancel, QString creationTime, int audioTracks);

    struct RunState;
    struct Shared;

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<EncoderCatalog> ownEncoders_;
    int probeTimeoutMs_ = 60'000;
    EncoderCatalog* encoders_ = nullptr;
    CommandObserver commandObserver_;
};
