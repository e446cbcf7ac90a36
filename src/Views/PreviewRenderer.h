#pragma once

#include <QString>
#include <QSurfaceFormat>

#include <optional>

// How the live picture is graded: by the GL shader, or on the CPU where the GL is a software one (every
// pixel of the shader then runs on the CPU anyway, several times slower than the CPU grade) or where no
// GL context can be made at all.
namespace PreviewRenderer {

enum class Path { gpu, cpu };

// The pure choice: `forced` ("cpu" or "gpu", from LOOMCUT_PREVIEW_PATH or the hidden setting path=… in
// the [preview] group of <XDG config>/Loomcut/Loomcut.conf) wins; otherwise the CPU without a GL renderer
// or with a software one.
Path choose(const QString& forced, const std::optional<QString>& glRenderer);
// llvmpipe, softpipe and swrast, as Mesa names them in GL_RENDERER.
bool isSoftwareRenderer(const QString& glRenderer);

// The path of this process: the environment variable, then the setting, then the GL's renderer. The
// first call writes the choice and why in one log line.
Path path();
// GL_RENDERER of an OpenGL 3.3 context made here, or none where none can be made. Asked once.
std::optional<QString> glRenderer();

// The OpenGL 3.3 core format of the live view's context, and of the one made to ask for the renderer.
QSurfaceFormat surfaceFormat();

// The path in use, for a reader (Help ▸ About): "GPU grade (…)" or "CPU grade (…)" with the renderer, or
// stills only on the offscreen platform.
QString description();

} // namespace PreviewRenderer
