/*
 * Builds the About box in one pass: icon, name, purpose and licence first, then a selectable label
 * with the tool versions and a Close button. The version texts come from showTools, which runs
 * once with a placeholder for ffmpeg and again when the coroutine started at the end of the
 * constructor has its answer. toolsKnown_ tells those two states apart, so the placeholder call
 * has to be followed by a reset of the flag.
 */
#include "Views/AboutDialog.h"

#include "App/ToolVersions.h"
#include "Player/MpvVersion.h"
#include "Views/PreviewRenderer.h"
#include "Views/TextLabel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

AboutDialog::AboutDialog(FFmpegService& ffmpeg, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("About Loomcut"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);

    auto* icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignHCenter);
    column->addWidget(icon);
    auto* name = new TextLabel(tr("Loomcut %1").arg(programVersion()), TextLabel::Style::headline);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    auto* purpose =
        new TextLabel(tr("Colour-grade and export batches of video clips"), TextLabel::Style::body);
    purpose->setAlignment(Qt::AlignHCenter);
    column->addWidget(purpose);
    auto* licence = new TextLabel(tr("Licence: proprietary, all rights reserved."), TextLabel::Style::caption,
                                  TextLabel::Tone::secondary);
    licence->setAlignment(Qt::AlignHCenter);
    column->addWidget(licence);
    column->addSpacing(8);

    tools_ = new QLabel;
    tools_->setAlignment(Qt::AlignHCenter);
    tools_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(tools_);
    showTools(tr("looking…"));
    // showTools sets the flag on every call, so the placeholder has to take it back. This stays
    // before the coroutine starts: if the lookup finishes without suspending, the answer arrives
    // inside this constructor and a later reset would wipe it.
    toolsKnown_ = false;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The lambda captures nothing because the closure is gone once this statement ends, while the
    // coroutine keeps its parameters. The QPointer turns null if the dialog is deleted during the
    // lookup; the service is held by plain reference, so it has to outlive the wait.
    [](QPointer<AboutDialog> self, FFmpegService& service) -> QCoro::Task<void> {
        const QString version = co_await ToolVersions::ffmpeg(service);
        if (self) {
            self->showTools(version.isEmpty() ? tr("not found") : version);
        }
    }(this, ffmpeg);
}

QString AboutDialog::programVersion() {
    return QStringLiteral(LOOMCUT_VERSION);
}

void AboutDialog::showTools(const QString& ffmpegVersion) {
    const QString mpv = mpvVersion();
    tools_->setText(tr("FFmpeg: %1").arg(ffmpegVersion) + QLatin1Char('\n') +
                    tr("Player: %1").arg(mpv.isEmpty() ? tr("not found") : mpv) + QLatin1Char('\n') +
                    tr("Preview: %1").arg(PreviewRenderer::description()) + QLatin1Char('\n') +
                    tr("Qt: %1").arg(QString::fromLatin1(qVersion())));
    toolsKnown_ = true;
}
