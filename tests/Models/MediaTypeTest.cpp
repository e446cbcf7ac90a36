/*
 * Checks that a path is sorted into video, LUT, watermark or none of them by its extension alone;
 * the paths are plain text and no file is made.
 */
#include "Models/MediaType.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaType, SortsFilesByLowerCasedExtension) {
    struct Case {
        const char* path;
        bool video;
        bool lut;
        bool watermark;
    };
    // Only the part after the last dot counts, so a.b.m2ts is a video, while a file called just
    // mp4 has no extension and matches nothing.
    const Case cases[] = {
        {"/x/CLIP.MOV", true, false, false}, {"/x/clip.Cube", false, true, false},
        {"/x/logo.SVG", false, false, true}, {"/x/notes.txt", false, false, false},
        {"/x/a.b.m2ts", true, false, false}, {"/x/mp4", false, false, false},
        {"/x/look.3DL", false, true, false}, {"/x/filmic.spi3d", false, true, false},
        {"/x/cam.MTS", true, false, false},  {"/x/tape.ogv", true, false, false},
        {"/x/raw.264", true, false, false},  {"/x/a.braw", false, false, false}, // ffmpeg cannot decode it
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(MediaType::isVideo(path), c.video) << c.path;
        EXPECT_EQ(MediaType::isLUT(path), c.lut) << c.path;
        EXPECT_EQ(MediaType::isWatermark(QUrl::fromLocalFile(path)), c.watermark) << c.path;
    }
    // These counts have to change along with the lists.
    EXPECT_EQ(MediaType::videoExtensions().size(), 28);
    EXPECT_EQ(MediaType::lutExtensions().size(), 6);
}

} // namespace
