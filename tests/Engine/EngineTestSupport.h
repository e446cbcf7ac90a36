#pragma once

#include "Engine/FFmpegService.h"

#include "Engine/Probe.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <string>

namespace enginetest {

// Runs a block under a locale that writes "2,500" for 2.5, as a German desktop does.
class ScopedGermanLocale {
public:
    ScopedGermanLocale()
        : previous_(std::setlocale(LC_ALL, nullptr)) {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~ScopedGermanLocale() {
        std::setlocale(LC_ALL, previous_.c_str());
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(QLocale::c());
    }

private:
    std::string previous_;
};

// What ffprobe says about a finished file, read independently of the engine's own probe.
struct Streams {
    QString videoCodec;
    int width = 0;
    int height = 0;
    double fps = 0;
    double duration = 0;
    double videoDuration = 0;
    QString audioCodec; // empty: no audio stream
    int sampleRate = 0;
    int channels = 0;
};

inline Streams streamsOf(const QString& path) {
    const auto json =
        testsupport::runTool(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                         "format=duration:stream=codec_type,codec_name,width,"
                                                         "height,r_frame_rate,sample_rate,channels,duration",
                                                         "-of", "json", path});
    Streams streams;
    if (!json) {
        return streams;
    }
    const QJsonObject root = QJsonDocument::fromJson(json->toUtf8()).object();
    streams.duration = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue& value : root["streams"].toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream["codec_type"].toString() == "video" && streams.videoCodec.isEmpty()) {
            streams.videoCodec = stream["codec_name"].toString();
            streams.width = stream["width"].toInt();
            streams.height = stream["height"].toInt();
            streams.fps = probe::frameRate(stream["r_frame_rate"]).value_or(0);
            streams.videoDuration = stream["duration"].toString().toDouble();
        } else if (stream["codec_type"].toString() == "audio" && streams.audioCodec.isEmpty()) {
            streams.audioCodec = stream["codec_name"].toString();
            streams.sampleRate = stream["sample_rate"].toString().toInt();
            streams.channels = stream["channels"].toInt();
        }
    }
    return streams;
}

// Whether every frame of a file decodes (a file that "plays through").
inline bool decodesWholly(const QString& path) {
    return testsupport::runTool(QStringLiteral("ffmpeg"),
                                {"-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"})
        .has_value();
}

// The presentation time of every video frame of a file, in order, and the size of each.
struct Frames {
    QList<double> times;
    QList<QSize> sizes;
};
inline Frames framesOf(const QString& path) {
    const auto json = testsupport::runTool(QStringLiteral("ffprobe"),
                                           {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "frame=pts_time,width,height", "-of", "json", path});
    Frames frames;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.value_or("").toUtf8())["frames"].toArray()) {
        const QJsonObject frame = value.toObject();
        frames.times << frame["pts_time"].toString().toDouble();
        frames.sizes << QSize(frame["width"].toInt(), frame["height"].toInt());
    }
    return frames;
}

// A still of a file through the engine's own extraction, at its own width.
inline QImage stillOf(FFmpegService& service, const QString& clip, double at, int width, const QString& png) {
    const auto result = testsupport::await(service.extractFrame(clip, at, png, width));
    if (!result.ok()) {
        return {};
    }
    return QImage(png).convertToFormat(QImage::Format_RGB888);
}

// Mean of each channel over a rectangle.
struct Mean {
    double r = 0, g = 0, b = 0;
};
inline Mean meanOf(const QImage& image, QRect area) {
    Mean mean;
    area &= image.rect();
    const double count = double(area.width()) * area.height();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            mean.r += qRed(p) / count;
            mean.g += qGreen(p) / count;
            mean.b += qBlue(p) / count;
        }
    }
    return mean;
}

// An N-cube .cube file whose every entry is the inverse of its position.
inline bool writeInvertingLut(const QString& path, int size = 2) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray text = "LUT_3D_SIZE " + QByteArray::number(size) + "\n";
    for (int b = 0; b < size; ++b) {
        for (int g = 0; g < size; ++g) {
            for (int r = 0; r < size; ++r) {
                const auto inv = [size](int i) {
                    return QByteArray::number(1.0 - double(i) / (size - 1), 'f', 6);
                };
                text += inv(r) + ' ' + inv(g) + ' ' + inv(b) + '\n';
            }
        }
    }
    return file.write(text) == text.size();
}

// A plain white watermark picture.
inline bool writeWhitePng(const QString& path, int width = 64, int height = 64) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    return image.save(path, "PNG");
}

// Puts a fake tool first on PATH under a real tool's name, for as long as it lives.
class ScopedFakeTool {
public:
    ScopedFakeTool(const QString& name, const QString& script)
        : previousPath_(qgetenv("PATH")) {
        QFile::link(script, dir_.filePath(name));
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + previousPath_);
    }
    ~ScopedFakeTool() { qputenv("PATH", previousPath_); }

private:
    QTemporaryDir dir_;
    QByteArray previousPath_;
};

using testsupport::ScopedEnv;

// Lines of a text file (the fakes' logs).
inline QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace enginetest
