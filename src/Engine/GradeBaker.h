#pragma once

#include "Engine/CancelToken.h"
#include "Engine/ConversionRequest.h"
#include "Engine/ToolRunner.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class GradeBakeEntry;

// Bakes the RGB stages of a grade (exposure, LUT, white balance, saturation) into one cube by running
// those very filters through ffmpeg on an identity image of the cube's grid. A conversion then looks up one
// cube per pixel instead of running each stage as a pass of its own, in 16-bit or float with conversions
// between them. Contrast stays in the chain: eq works on YUV, where a cube would clip what lies outside RGB.
//
// One baker serves one export run: each distinct set of stages is baked once, into a file named by a hash
// of them, and every clip with those stages shares it, also clips that ask while it is being baked. The
// files live in the baker's folder, which goes when the baker does (or earlier, on removeFiles()).
class GradeBaker : public QObject {
    Q_OBJECT

public:
    // Points per side of the baked cube: 64 steps meet the grid of the common 17- and 33-point LUTs, so the
    // LUT's own corners stay where they are (a 33-point bake gave 54 dB against the stage-by-stage chain on a
    // gradient through a real 33-point LUT, 65 points 57 dB). Reading it costs ffmpeg 0.4 s per clip.
    static constexpr int cubeSize = 65;

    // Which chain conversions use. LOOMCUT_GRADE_GRAPH=reference keeps the stage-by-stage chain (for
    // comparison), =baked bakes whatever the clip's length; otherwise the length decides.
    enum class Mode { automatic, reference, baked };
    static Mode modeFromEnvironment();

    // Whether a clip of this size and length saves more than the bake itself costs.
    static bool paysOff(int width, int height, double seconds, double fps);

    // The bake: ffmpeg makes the identity image in 16-bit RGB (haldclutsrc has 8 bits only), one cube
    // entry per pixel in a .cube's order, runs the stages on it and writes it raw; that becomes a .cube.
    static QStringList bakeArguments(const QStringList& stages, const QString& rawPath);
    // The .cube text of the raw image; absent when it holds the wrong number of bytes.
    static std::optional<QByteArray> cubeText(const QByteArray& raw);
    // A command for sh that writes the same .cube text from the raw image (for printed scripts).
    static QStringList shellCubeWriter(const QString& rawPath, const QString& cubePath);

    GradeBaker(ToolRunner& tools, QString folder, Mode mode = modeFromEnvironment(),
               QObject* parent = nullptr);
    ~GradeBaker() override;

    const QString& folder() const { return folder_; }

    // The cube a conversion of this request looks up, baked on the first ask; absent when the reference
    // chain is the one to use (nothing to bake, the clip is too short, or the bake failed, which is logged
    // once). The cancel token ends the bake itself: give it the run's, not a clip's, since others may wait.
    QCoro::Task<std::optional<QString>> cubeFor(ConversionRequest request, double fps, CancelTokenPtr cancel);

    // Bakes the cube of these stages before any clip asks (the command line knows its grade before it has
    // probed a clip); ends when the bake does. A clip gets the cube only when it would have asked for it.
    QCoro::Task<void> prepare(std::optional<QString> lutPath, Grade grade, CancelTokenPtr cancel);

    // The same choice for a dry run: the commands that would bake are handed over once per cube (into the
    // folder, which is made now and then kept for them), and the cube's path is the answer.
    using Recorder = std::function<void(const QString& program, const QStringList& arguments)>;
    std::optional<QString> recordFor(const ConversionRequest& request, double fps, const Recorder& recorder);

    // Removes the folder and what was baked into it; later asks bake again.
    void removeFiles();

private:
    bool wanted(const ConversionRequest& request, double fps, const QString& key) const;
    static QString keyOf(const QStringList& stages);
    QString cubePath(const QString& key) const;
    QString rawPath(const QString& key) const;
    QCoro::Task<std::optional<QString>> bake(QStringList stages, QString key, CancelTokenPtr cancel);

    ToolRunner& tools_;
    const QString folder_;
    const Mode mode_;
    bool recorded_ = false;
    QHash<QString, std::shared_ptr<GradeBakeEntry>> entries_;
};
