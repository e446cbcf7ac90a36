#include "Views/ContentView.h"

#include "App/AppModel.h"
#include "App/TrimSession.h"
#include "Views/ClipListView.h"
#include "Views/FileDrop.h"
#include "Views/InspectorView.h"
#include "Views/StatusBarView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

ContentView::ContentView(AppModel& model, QWidget* preview, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setAcceptDrops(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    clipList_ = new ClipListView(model_);
    // Small enough together for a 1920 x 1080 screen at twice the density (960 points wide).
    clipList_->setMinimumWidth(220);
    clipList_->setMaximumWidth(360);
    preview->setMinimumWidth(400);
    inspector_ = new InspectorView(model_);
    // The cards scroll up and down, never sideways: the pane is as wide as they need beside the scroll bar.
    inspector_->setMinimumWidth(inspector_->cards()->widget()->minimumSizeHint().width() +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    inspector_->setMaximumWidth(400);
    splitter_->addWidget(clipList_);
    splitter_->addWidget(preview);
    splitter_->addWidget(inspector_);
    // The preview takes what the list and the inspector leave at their ideal widths.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    splitter_->setSizes({280, 1280 - 280 - 330, 330});
    stack->addWidget(splitter_, 1);
    // Room for a picture worth looking at above the preview's controls; the inspector scrolls.
    splitter_->setMinimumHeight(420);

    statusBar_ = new StatusBarView(model_);
    stack->addWidget(statusBar_);

    connect(&model_, &AppModel::errorMessageChanged, this, &ContentView::showError);
    connect(&model_.trim(), &TrimSession::windowRequested, this, &ContentView::trimEditorRequested);
    showError();
}

void ContentView::showError() {
    const auto message = model_.errorMessage();
    if (alert_) {
        // The alert is up: it shows what the model holds now, nothing once the text is gone.
        alert_->setText(message.value_or(QString()));
        return;
    }
    if (!message) {
        return;
    }
    alert_ = new QMessageBox(QMessageBox::Warning, tr("Error"), *message, QMessageBox::Ok, window());
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    alert_->setWindowModality(Qt::WindowModal);
    // However the alert goes away, the message is done with: the next one shows a new alert.
    connect(alert_, &QMessageBox::finished, this, [this] {
        alert_ = nullptr;
        model_.setErrorMessage(std::nullopt);
    });
    alert_->open();
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
    if (FileDrop::accepts(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ContentView::dragMoveEvent(QDragMoveEvent* event) {
    if (FileDrop::accepts(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ContentView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    model_.addURLs(FileDrop::loadURLs(event->mimeData()));
}
