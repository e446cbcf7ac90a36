/*
 * Builds the row once and lets showFile bring name, tooltip, tone and the Clear button in line
 * with the chosen file. Clicks are only passed on as signals: the row changes nothing by itself,
 * so its owner has to call showFile after acting on them.
 */
#include "Views/FileChoiceRow.h"

#include "Views/InspectorCard.h"
#include "Views/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

FileChoiceRow::FileChoiceRow(QLabel* picture, QWidget* parent)
    : QWidget(parent)
    , picture_(picture) {
    auto* row = InspectorCard::row(this);
    row->addWidget(picture_);
    name_ = new TextLabel({}, TextLabel::Style::subheadline);
    name_->setElided(true);
    // The stretch gives the name the spare width, so the buttons keep their natural size.
    row->addWidget(name_, 1);
    choose_ = InspectorCard::smallButton(tr("Choose…"));
    clear_ = InspectorCard::smallButton(tr("Clear"));
    row->addWidget(choose_);
    row->addWidget(clear_);
    connect(choose_, &QPushButton::clicked, this, &FileChoiceRow::chooseRequested);
    connect(clear_, &QPushButton::clicked, this, &FileChoiceRow::clearRequested);
    // Starts without a file, which also hides Clear; it has to come after the name and the buttons
    // exist.
    showFile(std::nullopt);
}

void FileChoiceRow::describeButtons(const QString& chooseName, const QString& chooseDescription,
                                    const QString& clearName, const QString& clearDescription) {
    choose_->setAccessibleName(chooseName);
    choose_->setAccessibleDescription(chooseDescription);
    clear_->setAccessibleName(clearName);
    clear_->setAccessibleDescription(clearDescription);
}

void FileChoiceRow::showFile(const std::optional<QUrl>& file) {
    name_->setText(file ? file->fileName() : tr("None"));
    // The whole path on hover: the name alone may be cut, and two folders may hold the same name.
    name_->setToolTip(file ? file->toLocalFile() : QString());
    name_->setTone(file ? TextLabel::Tone::primary : TextLabel::Tone::secondary);
    clear_->setVisible(file.has_value());
}
