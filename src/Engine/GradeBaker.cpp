#include "Engine/GradeBaker.h"

#include "Engine/FilterGraph.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBake, "loomcut.export")

namespace {

constexpr int bytesPerEntry = 6; // rgb48le
constexpr int entries = GradeBaker::cubeSize * GradeBaker::cubeSize * GradeBaker::cubeSize;

// What a bake costs (its ffmpeg run, about 0.5 s with a 64-point LUT to read, and the conversion's reading
// of the 65-point cube, 0.4 s), and what the cube saves per pixel of every frame against the stage-by-stage
// chain (20 to 40 ns measured on 1080p with every stage on), taken low so that a clip near the line keeps
// the chain it has always had.
constexpr double bakeSeconds = 1.0;
constexpr double savedSecondsPerPixel = 15e-9;

} // namespace

// Waited on by every clip that asks for a cube while it is being baked.
class GradeBakeEntry : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    // A clip asked for it; a cube only prepared ahead does not make a short clip take it.
    bool asked = false;
    std::optional<QString> cube;

    void settle(std::optional<QString> result) {
        cube = std::move(result);
        settled = true;
        emit done();
    }
signals:
    void done();
};

GradeBaker::Mode GradeBaker::modeFromEnvironment() {
    const QByteArray value = qgetenv("LOOMCUT_GRADE_GRAPH");
    if (value == "reference") {
        return Mode::reference;
    }
    if (value == "baked") {
        return Mode::baked;
    }
    return Mode::automatic;
}

bool GradeBaker::paysOff(int width, int height, double seconds, double fps) {
    const double frames = std::max(seconds, 0.0) * std::clamp(fps, 1.0, 240.0);
    return double(std::max(width, 0)) * double(std::max(height, 0)) * frames * savedSecondsPerPixel >
           bakeSeconds;
}

QStringList GradeBaker::bakeArguments(const QStringList& stages, const QString& rawPath) {
    // Red runs along a row, green down the rows, blue from block to block: pixel r + g·N + b·N². The
    // +0.5 rounds, since geq truncates. The stages then see 16-bit planar RGB, as in the chain.
    const QString n = QString::number(cubeSize);
    const QString step = QStringLiteral("*65535/%1+0.5").arg(cubeSize - 1);
    const QString identity =
        QStringLiteral("format=gbrp16le,geq=r='X%1':g='(Y-trunc(Y/%2)*%2)%1':b='trunc(Y/%2)%1'").arg(step, n);
    return ffmpegWritingPrefix() +
           QStringList{QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("nullsrc=size=%1x%2:rate=1").arg(cubeSize).arg(cubeSize * cubeSize),
                       QStringLiteral("-frames:v"),
                       QStringLiteral("1"),
                       QStringLiteral("-vf"),
                       (QStringList{identity} + stages).join(QLatin1Char(',')),
                       QStringLiteral("-f"),
                       QStringLiteral("rawvideo"),
                       QStringLiteral("-pix_fmt"),
                       QStringLiteral("rgb48le"),
                       ffmpegoutput::toolPath(rawPath)};
}

std::optional<QByteArray> GradeBaker::cubeText(const QByteArray& raw) {
    if (raw.size() != qsizetype(entries) * bytesPerEntry) {
        return std::nullopt;
    }
    // The identity image runs red fastest, then green, then blue: the order of a .cube's lines. Six
    // decimals, as printf writes them, so that the printed scripts' writer gives the same bytes: v / 65535
    // rounded to millionths in whole numbers, which is printf's rounding of the double, since no v lies
    // within a double's error of a half millionth. (to_chars took four times as long, on the path to the
    // first conversion.)
    const QByteArray header = "LUT_3D_SIZE " + QByteArray::number(cubeSize) + '\n';
    constexpr qsizetype bytesPerNumber = 9; // "0.123456" and its space or newline
    QByteArray text(header.size() + qsizetype(entries) * 3 * bytesPerNumber, Qt::Uninitialized);
    std::copy(header.cbegin(), header.cend(), text.begin());
    char* out = text.data() + header.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    for (int i = 0; i < entries * 3; ++i) {
        const quint64 value = unsigned(bytes[2 * i]) | (unsigned(bytes[2 * i + 1]) << 8);
        auto millionths = unsigned((value * 2'000'000 + 65535) / (2 * 65535));
        out[0] = char('0' + millionths / 1'000'000);
        out[1] = '.';
        millionths %= 1'000'000;
        for (int digit = 7; digit >= 2; --digit) {
            out[digit] = char('0' + millionths % 10);
            millionths /= 10;
        }
        out[8] = i % 3 == 2 ? '\n' : ' ';
        out += bytesPerNumber;
    }
    return text;
}

QStringList GradeBaker::shellCubeWriter(const QString& rawPath, const QString& cubePath) {
    const QString script =
        QStringLiteral(
            "od -An -v -tu2 -w6 --endian=little \"$1\" | LC_ALL=C awk 'BEGIN { print \"LUT_3D_SIZE "
            "%1\" } { printf \"%.6f %.6f %.6f\\n\", $1 / 65535, $2 / 65535, $3 / 65535 }' > \"$2\"")
            .arg(cubeSize);
    return {QStringLiteral("-c"), script, QStringLiteral("sh"), rawPath, cubePath};
}

GradeBaker::GradeBaker(ToolRunner& tools, QString folder, Mode mode, QObject* parent)
    : QObject(parent)
    , tools_(tools)
    , folder_(std::move(folder))
    , mode_(mode) {}

GradeBaker::~GradeBaker() {
    // A printed script bakes into the folder later; it is kept with the other working files it reads.
    if (!recorded_) {
        removeFiles();
    }
}

void GradeBaker::removeFiles() {
    entries_.clear();
    if (!folder_.isEmpty()) {
        QDir(folder_).removeRecursively();
    }
}

QString GradeBaker::keyOf(const QStringList& stages) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(cubeSize));
    for (const QString& stage : stages) {
        hash.addData(QByteArrayView("\n"));
        hash.addData(stage.toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex().left(24));
}

QString GradeBaker::cubePath(const QString& key) const {
    return QDir(folder_).filePath(QStringLiteral("baked-") + key + QStringLiteral(".cube"));
}

QString GradeBaker::rawPath(const QString& key) const {
    return QDir(folder_).filePath(QStringLiteral("baked-") + key + QStringLiteral(".rgb48"));
}

bool GradeBaker::wanted(const ConversionRequest& request, double fps, const QString& key) const {
    if (mode_ == Mode::reference || !filters::worthACube(request.lutPath, request.grade)) {
        return false;
    }
    // A cube already baked (or being baked) for a clip costs nothing more.
    const std::shared_ptr<GradeBakeEntry> entry = entries_.value(key);
    return mode_ == Mode::baked || (entry && entry->asked) ||
           paysOff(request.width, request.height, request.duration, fps);
}

QCoro::Task<std::optional<QString>> GradeBaker::cubeFor(ConversionRequest request, double fps,
                                                        CancelTokenPtr cancel) {
    const QStringList stages = filters::rgbStages(request.lutPath, request.grade);
    const QString key = keyOf(stages);
    if (!wanted(request, fps, key)) {
        co_return std::nullopt;
    }
    std::shared_ptr<GradeBakeEntry> entry = entries_.value(key);
    const bool mine = !entry;
    if (mine) {
        entry = std::make_shared<GradeBakeEntry>();
        entries_.insert(key, entry);
    }
    entry->asked = true;
    if (mine) {
        const QPointer<GradeBaker> self(this);
        std::optional<QString> cube = co_await bake(stages, key, cancel);
        if (!self) {
            co_return std::nullopt;
        }
        entry->settle(std::move(cube));
    }
    if (!entry->settled) {
        co_await qCoro(entry.get(), &GradeBakeEntry::done);
    }
    std::optional<QString> cube = entry->cube; // a copy: the entry keeps its answer for later clips
    co_return cube;
}

QCoro::Task<void> GradeBaker::prepare(std::optional<QString> lutPath, Grade grade, CancelTokenPtr cancel) {
    if (mode_ == Mode::reference || !filters::worthACube(lutPath, grade)) {
        co_return;
    }
    const QStringList stages = filters::rgbStages(lutPath, grade);
    const QString key = keyOf(stages);
    if (entries_.contains(key)) {
        co_return;
    }
    auto entry = std::make_shared<GradeBakeEntry>();
    entries_.insert(key, entry);
    const QPointer<GradeBaker> self(this);
    std::optional<QString> cube = co_await bake(stages, key, cancel);
    if (self) {
        entry->settle(std::move(cube));
    }
}

QCoro::Task<std::optional<QString>> GradeBaker::bake(QStringList stages, QString key, CancelTokenPtr cancel) {
    const QString raw = rawPath(key);
    const QString cube = cubePath(key);
    if (!QDir().mkpath(folder_)) {
        qCWarning(lcBake).noquote() << "grade not baked, converting stage by stage: cannot make" << folder_;
        co_return std::nullopt;
    }
    const QPointer<GradeBaker> self(this);
    const QStringList arguments = bakeArguments(stages, raw);
    const Result<QString> ran =
        co_await tools_.run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")), arguments, {}, cancel);
    if (!self) {
        co_return std::nullopt;
    }
    QString failure;
    if (!ran.ok()) {
        failure = ran.error().message();
    } else {
        QFile file(raw);
        const std::optional<QByteArray> text =
            file.open(QIODevice::ReadOnly) ? cubeText(file.readAll()) : std::nullopt;
        // Whole under its name or not there, but never synced to disk (as QSaveFile does): it is a working
        // file that one conversion reads at once, and the sync held that conversion up.
        const QString partial = cube + QStringLiteral(".part");
        QFile out(partial);
        if (!text) {
            failure = QCoreApplication::translate("GradeBaker",
                                                  "ffmpeg wrote no picture of the expected size to %1")
                          .arg(raw);
        } else {
            const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                                 out.write(*text) == text->size() && out.flush();
            out.close();
            if (!written || !out.rename(cube)) {
                failure = QCoreApplication::translate("GradeBaker", "cannot write %1: %2")
                              .arg(cube, out.errorString());
                QFile::remove(partial);
            }
        }
    }
    QFile::remove(raw);
    if (!failure.isEmpty()) {
        if (!ran.ok() && ran.error().isCancelled()) {
            co_return std::nullopt; // a stop is no failure worth a line
        }
        qCWarning(lcBake).noquote() << "grade not baked, converting stage by stage:" << failure.simplified();
        co_return std::nullopt;
    }
    co_return cube;
}

std::optional<QString> GradeBaker::recordFor(const ConversionRequest& request, double fps,
                                             const Recorder& recorder) {
    const QStringList stages = filters::rgbStages(request.lutPath, request.grade);
    const QString key = keyOf(stages);
    if (!wanted(request, fps, key)) {
        return std::nullopt;
    }
    if (!entries_.contains(key)) {
        if (!QDir().mkpath(folder_)) {
            qCWarning(lcBake).noquote()
                << "grade not baked, converting stage by stage: cannot make" << folder_;
            return std::nullopt;
        }
        recorded_ = true;
        auto entry = std::make_shared<GradeBakeEntry>();
        entry->settle(cubePath(key));
        entries_.insert(key, entry);
        recorder(ToolRunner::binaryURL(QStringLiteral("ffmpeg")), bakeArguments(stages, rawPath(key)));
        recorder(QStringLiteral("sh"), shellCubeWriter(rawPath(key), cubePath(key)));
    }
    return entries_.value(key)->cube;
}

#include "GradeBaker.moc"
