/*
 * Builds the inspector's controls for the export's encode settings and binds them in both
 * directions to ExportController, which holds the settings. A choice by the user reads the current
 * EncodeSettings, changes one field and hands the whole struct back through setSettings(). Signals
 * from the controller and from the clip list lead to refresh(), which writes the stored state into
 * every control and decides which of them may be used. The handlers are chosen so that these
 * writes do not come back as new choices.
 */
#include "App/AppModel.h"
#include "App/ExportController.h"
#include "Views/InspectorCards.h"
#include "Views/LiveSlider.h"
#include "Views/SegmentButton.h"
#include "Views/TextLabel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A free function has no tr(), so the context is named by hand; "EncodeSection" keeps these
// strings beside those of the class. Every value but h264 takes the second label, so a further
// codec would need its own branch here.
QString codecLabel(VideoCodec codec) {
    return codec == VideoCodec::h264 ? QCoreApplication::translate("EncodeSection", "H.264")
                                     : QCoreApplication::translate("EncodeSection", "HEVC");
}

// There is no default case, which lets a compiler warn when a preset is added without a label. The
// small preset leaves the switch and shares the last return, which also gives the function a
// result for a value outside the enum.
QString qualityLabel(QualityPreset quality) {
    switch (quality) {
    case QualityPreset::high:
        return QCoreApplication::translate("EncodeSection", "High");
    case QualityPreset::balanced:
        return QCoreApplication::translate("EncodeSection", "Balanced");
    case QualityPreset::small:
        break;
    }
    return QCoreApplication::translate("EncodeSection", "Small file");
}

} // namespace

// Widgets are created without a parent and get one when their row or column is installed on this
// section, so Qt deletes them with it. All connections exist before the first refresh() at the
// end.
EncodeSection::EncodeSection(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , exporter_(model.exporter()) {
    auto* column = InspectorCard::column(this);

    // The codec row is a widget, not a bare layout, so that refresh() can disable the label and
    // all segments with one call.
    codecRow_ = new QWidget;
    auto* codecRow = InspectorCard::row(codecRow_);
    codecRow->addWidget(new TextLabel(tr("Codec"), TextLabel::Style::subheadline));
    codecRow->addSpacing(8);
    codec_ = new QButtonGroup(this);
    codec_->setExclusive(true);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    const QList<VideoCodec> codecs = allVideoCodecs();
    for (qsizetype i = 0; i < codecs.size(); ++i) {
        const VideoCodec codec = codecs.at(i);
        // The edge tells a segment its place in the joined strip. Two codecs give first and last;
        // three would give first, middle and last. A single codec counts as first, because i == 0
        // is tested before the end.
        const auto edge = i == 0                   ? SegmentButton::Edge::first
                          : i + 1 == codecs.size() ? SegmentButton::Edge::last
                                                   : SegmentButton::Edge::middle;
        auto* segment = new SegmentButton(codecLabel(codec), edge);
        segment->setFont(TextLabel::font(TextLabel::Style::subheadline, segment->font()));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setAccessibleDescription(tr("Video codec of the exported files"));
        // The codec's enum value is the button's id. The toggle handler casts it back and
        // refresh() uses it to find the segment, so both depend on this cast.
        codec_->addButton(segment, int(codec));
        segments->addWidget(segment);
    }
    codecRow->addLayout(segments, 1);
    column->addWidget(codecRow_);
    // Toggled, not clicked: a screen reader's toggle and the arrow keys check a segment without a click.
    connect(codec_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        EncodeSettings settings = exporter_.settings();
        // A change of segment toggles two buttons, and the one being unchecked is ignored here.
        // The comparison with the stored codec stops the loop: when refresh() checks a segment,
        // idToggled fires too, but the codec already matches and nothing is written.
        if (!checked || settings.codec == VideoCodec(id)) {
            return;
        }
        settings.codec = VideoCodec(id);
        exporter_.setSettings(settings);
    });

    auto* qualityRow = InspectorCard::row();
    qualityRow->addWidget(new TextLabel(tr("Quality"), TextLabel::Style::subheadline));
    qualityRow->addSpacing(8);
    quality_ = new QComboBox;
    quality_->setAccessibleName(tr("Quality"));
    quality_->setAccessibleDescription(tr("Bitrate of the export: high quality or a small file"));
    for (QualityPreset preset : allQualityPresets()) {
        // The preset travels as item data, so the order of the list may change without touching
        // the handler or refresh().
        quality_->addItem(qualityLabel(preset), int(preset));
    }
    qualityRow->addWidget(quality_, 1);
    column->addLayout(qualityRow);
    // activated comes only from a user's choice, not from setCurrentIndex(), so refresh() can set
    // the index without writing the settings again. The same holds for the other two combo boxes.
    connect(quality_, &QComboBox::activated, this, [this](int index) {
        EncodeSettings settings = exporter_.settings();
        settings.quality = QualityPreset(quality_->itemData(index).toInt());
        exporter_.setSettings(settings);
    });

    // How many clips convert side by side: the machine's own choice, or a number the user fixes.
    auto* jobsRow = InspectorCard::row();
    jobsRow->addWidget(new TextLabel(tr("At once"), TextLabel::Style::subheadline));
    jobsRow->addSpacing(8);
    jobs_ = new QComboBox;
    jobs_->setAccessibleName(tr("Clips at once"));
    jobs_->setAccessibleDescription(tr("How many clips convert side by side"));
    // Item 0 means automatic and carries the value 0. Its text stays empty until refresh() fills
    // in the current automatic count, so this item must remain the first.
    jobs_->addItem(QString(), 0);
    for (const int count : {1, 2, 3, 4, 6, 8}) {
        jobs_->addItem(count == 1 ? tr("1 clip") : tr("%1 clips").arg(count), count);
    }
    jobsRow->addWidget(jobs_, 1);
    column->addLayout(jobsRow);
    connect(jobs_, &QComboBox::activated, this, [this](int index) {
        EncodeSettings settings = exporter_.settings();
        settings.jobs = jobs_->itemData(index).toInt();
        exporter_.setSettings(settings);
    });

    auto* failureRow = InspectorCard::row();
    failureRow->addWidget(new TextLabel(tr("If a clip fails"), TextLabel::Style::subheadline));
    failureRow->addSpacing(8);
    onFailure_ = new QComboBox;
    onFailure_->setAccessibleName(tr("If a clip fails"));
    onFailure_->setAccessibleDescription(
        tr("Whether a clip that fails ends the run or the others still convert"));
    // The order matters: refresh() selects these items by index, 0 for stopping and 1 for going
    // on, while the handler reads the bool stored with the item.
    onFailure_->addItem(tr("Stop the run"), false);
    onFailure_->addItem(tr("Go on with the others"), true);
    failureRow->addWidget(onFailure_, 1);
    column->addLayout(failureRow);
    connect(onFailure_, &QComboBox::activated, this, [this](int index) {
        EncodeSettings settings = exporter_.settings();
        settings.keepGoing = onFailure_->itemData(index).toBool();
        exporter_.setSettings(settings);
    });

    combine_ = new QCheckBox(tr("Combine into one video"));
    combine_->setAccessibleDescription(tr("Joins the converted clips, in list order, into one video"));
    removeAudio_ = new QCheckBox(tr("Remove audio"));
    removeAudio_->setAccessibleDescription(tr("Exports the pictures without sound"));
    keepHdr_ = new QCheckBox(tr("Keep HDR (HEVC)"));
    keepHdr_->setToolTip(tr("PQ and HLG clips keep their HDR, 10 bits and mastering metadata instead of "
                            "being graded and exported as SDR"));
    column->addWidget(combine_);
    column->addWidget(removeAudio_);
    column->addWidget(keepHdr_);
    // clicked, unlike toggled, is not emitted by setChecked(), so refresh() can set the three
    // check boxes without starting another write.
    connect(keepHdr_, &QCheckBox::clicked, this, [this](bool on) {
        EncodeSettings settings = exporter_.settings();
        settings.keepHdr = on;
        exporter_.setSettings(settings);
    });
    connect(combine_, &QCheckBox::clicked, this, [this](bool on) {
        EncodeSettings settings = exporter_.settings();
        settings.concatenateClips = on;
        exporter_.setSettings(settings);
    });
    connect(removeAudio_, &QCheckBox::clicked, this, [this](bool on) {
        EncodeSettings settings = exporter_.settings();
        settings.removeAudio = on;
        exporter_.setSettings(settings);
    });

    hint_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    hint_->setWordWrap(true);
    column->addWidget(hint_);

    connect(&model_, &AppModel::clipsChanged, this, &EncodeSection::refresh);
    // One loop can take these signals because they are members of one class with the same
    // signature; clipsChanged belongs to AppModel and is connected apart.
    for (auto signal : {&ExportController::settingsChanged, &ExportController::isConvertingChanged,
                        &ExportController::exportHintChanged}) {
        connect(&exporter_, signal, this, &EncodeSection::refresh);
    }
    refresh();
    // Called after the connections and the first refresh(), so a change of hint it causes reaches
    // the label through exportHintChanged.
    exporter_.showEncoderHint();
}

// Runs on every change and sets all controls from scratch, so it does not need to know which
// signal called it. Running it twice gives the same result.
void EncodeSection::refresh() {
    const EncodeSettings settings = exporter_.settings();
    const bool editable = !exporter_.isConverting();
    // button() returns null for an id that no segment has; the segment checked before then stays
    // checked.
    if (QAbstractButton* chosen = codec_->button(int(settings.codec))) {
        chosen->setChecked(true);
    }
    quality_->setCurrentIndex(quality_->findData(int(settings.quality)));
    combine_->setChecked(settings.concatenateClips);
    removeAudio_->setChecked(settings.removeAudio);
    codecRow_->setEnabled(editable);
    quality_->setEnabled(editable);
    const int automatic = exporter_.automaticJobs();
    jobs_->setItemText(0,
                       automatic == 1 ? tr("Automatic (1 clip)") : tr("Automatic (%1 clips)").arg(automatic));
    const int chosen = jobs_->findData(settings.jobs);
    // A stored count that the list does not offer gets its own item, so the box can show it. With
    // 5 jobs, findData() gives -1, "5 clips" is appended after "8 clips" at index 7, and the
    // second search finds it there. The item stays, so later calls add no duplicate.
    if (chosen < 0) {
        jobs_->addItem(tr("%1 clips").arg(settings.jobs), settings.jobs);
    }
    jobs_->setCurrentIndex(jobs_->findData(settings.jobs));
    jobs_->setEnabled(editable);
    // A join needs every clip, so one failure always ends it.
    const bool joins = exporter_.joinsIntoOneVideo();
    // Only the display falls back to stopping while clips are joined. settings.keepGoing is not
    // changed, so the user's choice shows again once joining ends.
    onFailure_->setCurrentIndex(settings.keepGoing && !joins ? 1 : 0);
    onFailure_->setEnabled(editable && !joins);
    // Fewer than two clips leave nothing to combine. The box is then disabled but keeps showing
    // the stored choice.
    combine_->setEnabled(editable && model_.clips().size() >= 2);
    removeAudio_->setEnabled(editable);
    keepHdr_->setChecked(settings.keepHdr);
    // Only HEVC makes this choice available. With H.264 the tick stays as stored, so going back to
    // HEVC brings it back.
    keepHdr_->setEnabled(editable && settings.codec == VideoCodec::hevc);
    hint_->setText(exporter_.exportHint());
}
