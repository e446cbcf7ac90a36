#pragma once

#include <QString>

// How a clip's pixels are to be read, beyond the YUV matrix: the colour facts ffprobe gives (by its names;
// empty when the stream does not say), the bit depth and the field order.
struct VideoColour {
    QString primaries;
    QString transfer;
    QString range;      // "tv" (limited) or "pc" (full)
    int bitDepth = 8;   // of each sample, as decoded
    QString fieldOrder; // "progressive", "tt", "bb", "tb", "bt"; empty when unknown
    // HDR10 static metadata, as x265 takes it (master-display=..., max-cll=MaxCLL,MaxFALL); empty when
    // absent.
    QString masteringDisplay;
    QString contentLight;

    bool isPq() const { return transfer == QLatin1String("smpte2084"); }
    bool isHlg() const { return transfer == QLatin1String("arib-std-b67"); }
    bool isHdr() const { return isPq() || isHlg(); }
    bool isFullRange() const { return range == QLatin1String("pc"); }
    // Coded as two fields of one frame (either order).
    bool isInterlaced() const { return !fieldOrder.isEmpty() && fieldOrder != QLatin1String("progressive"); }
    bool isDeep() const { return bitDepth > 8; }

    // The YUV matrix a stream of this size is read by when it says none (ffprobe's name): what players
    // guess, BT.709 for HD and BT.601 below.
    static QString sizedColorSpace(int width, int height);
    // Bits per sample of an ffmpeg pixel format ("yuv420p10le" 10, "p010le" 10, "yuv420p" 8).
    static int pixelFormatDepth(const QString& pixelFormat);

    bool operator==(const VideoColour&) const = default;
};
