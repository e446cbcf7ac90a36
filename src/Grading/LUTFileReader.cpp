#include "Grading/LUTFileReader.h"

#include <OpenColorIO/OpenColorIO.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <vector>

namespace OCIO = OCIO_NAMESPACE;

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(LUTFileReader)
};

enum class Reader { cube, openColorIO, refused };

struct Format {
    std::string_view extension;
    const char* name;
    Reader reader;
};

// Every extension MediaType takes as a LUT. DaVinci's .dat is refused: neither OpenColorIO nor our reader
// knows its layout for certain, and a guess would grade in the wrong colours without a word.
constexpr std::array formats{
    Format{"cube", QT_TRANSLATE_NOOP("LUTFileReader", "Iridas/Resolve .cube"), Reader::cube},
    Format{"3dl", QT_TRANSLATE_NOOP("LUTFileReader", "Lustre/Flame .3dl"), Reader::openColorIO},
    Format{"m3d", QT_TRANSLATE_NOOP("LUTFileReader", "Pandora .m3d"), Reader::openColorIO},
    Format{"csp", QT_TRANSLATE_NOOP("LUTFileReader", "Cinespace .csp"), Reader::openColorIO},
    Format{"spi3d", QT_TRANSLATE_NOOP("LUTFileReader", "Imageworks .spi3d"), Reader::openColorIO},
    Format{"dat", QT_TRANSLATE_NOOP("LUTFileReader", "DaVinci .dat"), Reader::refused},
};

const Format* formatOf(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    const auto found = std::find_if(formats.cbegin(), formats.cend(), [&](const Format& f) {
        return f.extension == std::string_view(suffix.constData(), std::size_t(suffix.size()));
    });
    return found == formats.cend() ? nullptr : &*found;
}

QString nameOf(const Format& format) {
    return QCoreApplication::translate("LUTFileReader", format.name);
}

// OpenColorIO's own words, on one line: where it tried several readers, what the first reader for the
// extension said; without the file's path, which the refusal names already.
QString openColorIOReason(const char* what, const QString& path) {
    QString reason = QString::fromUtf8(what);
    const QLatin1String tried("failed with: ");
    if (const qsizetype start = reason.indexOf(tried); start >= 0) {
        reason = reason.mid(start + tried.size());
        if (const qsizetype next = reason.indexOf(QLatin1String("    '")); next >= 0) {
            reason.truncate(next);
        }
    }
    reason = reason.simplified();
    while (reason.endsWith(QLatin1Char('.'))) {
        reason.chop(1);
    }
    const QString name = QFileInfo(path).fileName();
    reason.replace(QFileInfo(path).absoluteFilePath(), name);
    reason.replace(path, name);
    return reason;
}

// The edge to bake at: a file that is one 3D table keeps its own grid, on which the bake is exact; any
// other chain of steps (a shaper before the table, a 1D curve, a matrix) is sampled finely.
int bakeEdge(const OCIO::ConstProcessorRcPtr& processor) {
    const OCIO::ConstGroupTransformRcPtr steps =
        processor->getOptimizedProcessor(OCIO::OPTIMIZATION_DEFAULT)->createGroupTransform();
    int largest3D = 0;
    for (int i = 0; i < steps->getNumTransforms(); ++i) {
        if (const auto table = OCIO::DynamicPtrCast<const OCIO::Lut3DTransform>(steps->getTransform(i))) {
            largest3D = std::max(largest3D, int(table->getGridSize()));
        }
    }
    if (steps->getNumTransforms() == 1 && largest3D >= 2) {
        return largest3D;
    }
    return std::max(largest3D, LUTFileReader::bakedSize);
}

LUTFileResult readWithOpenColorIO(const QString& path, const Format& format) {
    std::vector<float> rgb;
    int edge = 0;
    try {
        // OpenColorIO keeps what it read by path: a file changed since must be read again.
        OCIO::ClearAllCaches();
        const OCIO::ConstConfigRcPtr config = OCIO::Config::CreateRaw();
        const OCIO::FileTransformRcPtr file = OCIO::FileTransform::Create();
        file->setSrc(QFile::encodeName(path).constData());
        // Tetrahedral for 3D tables, linear for 1D: what the grade applies to every cube.
        file->setInterpolation(OCIO::INTERP_BEST);
        file->setDirection(OCIO::TRANSFORM_DIR_FORWARD);
        const OCIO::ConstProcessorRcPtr processor = config->getProcessor(file);
        edge = bakeEdge(processor);
        const std::size_t entryCount = std::size_t(edge) * std::size_t(edge) * std::size_t(edge);
        rgb.resize(entryCount * 3);
        float* o = rgb.data();
        const float step = 1.0f / float(edge - 1);
        for (int b = 0; b < edge; ++b) {
            for (int g = 0; g < edge; ++g) {
                for (int r = 0; r < edge; ++r, o += 3) {
                    o[0] = float(r) * step;
                    o[1] = float(g) * step;
                    o[2] = float(b) * step;
                }
            }
        }
        OCIO::PackedImageDesc image(rgb.data(), long(entryCount), 1, 3);
        processor->getDefaultCPUProcessor()->apply(image);
    } catch (const OCIO::Exception& error) {
        return LUTRefusal{Text::tr("OpenColorIO cannot read it as a %1 file (%2).")
                              .arg(nameOf(format), openColorIOReason(error.what(), path))};
    } catch (const std::bad_alloc&) {
        return LUTRefusal{message(LUTParseError::unreadable)};
    }
    CubeLUTResult lut = CubeLUT::fromTable(edge, std::move(rgb));
    if (std::holds_alternative<LUTParseError>(lut)) {
        return LUTRefusal{
            Text::tr("OpenColorIO's reading of this %1 file gives colours that are not numbers.")
                .arg(nameOf(format))};
    }
    return std::get<CubeLUT>(std::move(lut));
}

} // namespace

namespace LUTFileReader {

LUTFileResult read(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return LUTRefusal{message(LUTParseError::unreadable)};
    }
    const Format* format = formatOf(path);
    if (format == nullptr) {
        return LUTRefusal{Text::tr("Files named .%1 are not a LUT format this program reads.")
                              .arg(QFileInfo(path).suffix())};
    }
    switch (format->reader) {
    case Reader::cube: {
        CubeLUTResult lut = CubeLUT::load(path);
        if (const auto* error = std::get_if<LUTParseError>(&lut)) {
            return LUTRefusal{message(*error)};
        }
        return std::get<CubeLUT>(std::move(lut));
    }
    case Reader::openColorIO:
        return readWithOpenColorIO(path, *format);
    case Reader::refused:
        break;
    }
    return LUTRefusal{
        Text::tr("%1 LUTs are not supported: no reader here is checked against that format, and "
                 "a wrong guess would grade in wrong colours. Export the look as .cube instead.")
            .arg(nameOf(*format))};
}

} // namespace LUTFileReader
