/*
 * Settles whether the live picture is graded by the GPU or the CPU. path() reads the override
 * afresh on each call, from the environment or the settings file, and hands it with the GL
 * renderer's name to choose(), which touches no state. The name comes from glRenderer(), which
 * makes a throwaway offscreen context once and keeps the answer, a failure included, for the life
 * of the process. description() puts the same result into words for a reader.
 */
#include "Views/PreviewRenderer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSettings>
#include <QStandardPaths>
#include <QSurfaceFormat>

Q_DECLARE_LOGGING_CATEGORY(lcGrade)

namespace PreviewRenderer {

namespace {

// A blank variable counts as unset and falls through to the settings file. Either source is
// trimmed and lowered, so " CPU " becomes "cpu"; other words pass through unchanged and choose()
// treats them as no override.
QString forcedPath() {
    const QString variable = qEnvironmentVariable("LOOMCUT_PREVIEW_PATH").trimmed().toLower();
    if (!variable.isEmpty()) {
        return variable;
    }
    // Hidden: in the program's settings file, written by hand.
    const QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/Loomcut/Loomcut.conf"),
                             QSettings::IniFormat);
    return settings.value(QStringLiteral("preview/path")).toString().trimmed().toLower();
}

} // namespace

bool isSoftwareRenderer(const QString& glRenderer) {
    // Searched for as a part of the text, because drivers add details such as a version to the
    // name.
    for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QSurfaceFormat surfaceFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    return format;
}

// Asking for "gpu" overrules a software renderer but not a missing one: without a name it falls to
// the last line and gives the CPU.
Path choose(const QString& forced, const std::optional<QString>& glRenderer) {
    if (forced == QLatin1String("cpu")) {
        return Path::cpu;
    }
    if (forced == QLatin1String("gpu") && glRenderer) {
        return Path::gpu;
    }
    return !glRenderer || isSoftwareRenderer(*glRenderer) ? Path::cpu : Path::gpu;
}

std::optional<QString> glRenderer() {
    // The static's initialiser runs on the first call only, and that call needs the
    // QGuiApplication to exist already.
    static const std::optional<QString> renderer = []() -> std::optional<QString> {
        // The offscreen platform may hand out a context through the X display when one is set, but
        // nothing is ever shown there.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            return std::nullopt;
        }
        QOpenGLContext context;
        context.setFormat(surfaceFormat());
        QOffscreenSurface surface;
        surface.setFormat(surfaceFormat());
        surface.create();
        // The order matters, since making the context current needs both it and the surface to be
        // valid. A driver may grant less than was asked for, hence the version test: 3.2 is
        // refused, while 3.3 and 4.1 pass.
        if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface) ||
            context.format().version() < qMakePair(3, 3)) {
            return std::nullopt;
        }
        const auto* name = context.functions()->glGetString(GL_RENDERER);
        // Copied while the context is still current, as the text belongs to the GL. A null name
        // gives an empty string, which still counts as a renderer and not as a missing one.
        QString result =
            name != nullptr ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
        context.doneCurrent();
        return result;
    }();
    return renderer;
}

Path path() {
    const QString forced = forcedPath();
    const auto renderer = glRenderer();
    const Path chosen = choose(forced, renderer);
    // A static again, so that only the first call logs, although the choice itself is worked out
    // each time.
    static const bool logged =
        [&] {
            const QString gl = renderer ? *renderer : QStringLiteral("no OpenGL 3.3 context");
            const QString how = forced.isEmpty() ? QString() : QStringLiteral(" as asked (%1)").arg(forced);
            qCInfo(lcGrade).noquote()
                << QStringLiteral("live preview graded on the %1%2; GL: %3")
                       .arg(chosen == Path::cpu ? QStringLiteral("CPU") : QStringLiteral("GPU"), how, gl);
            return true;
        }();
    Q_UNUSED(logged)
    return chosen;
}

QString description() {
    // Tested first, because glRenderer() gives no name on this platform and the text would
    // otherwise speak of a CPU grade.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return QCoreApplication::translate("PreviewRenderer", "stills only (no display)");
    }
    const auto renderer = glRenderer();
    const QString gl = renderer ? *renderer : QCoreApplication::translate("PreviewRenderer", "no OpenGL");
    return path() == Path::cpu ? QCoreApplication::translate("PreviewRenderer", "CPU grade (%1)").arg(gl)
                               : QCoreApplication::translate("PreviewRenderer", "GPU grade (%1)").arg(gl);
}

} // namespace PreviewRenderer
