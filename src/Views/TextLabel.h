#pragma once

#include <QLabel>

// A label in one of the window's text styles and tones. Dimmed tones are drawn from the palette when
// painting, so they follow a switch between light and dark. An elided label keeps to one line and cuts the
// end of a text that does not fit.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    enum class Style { body, headline, subheadline, caption, caption2 };
    enum class Tone { primary, secondary, tertiary };

    explicit TextLabel(const QString& text = {}, Style style = Style::body, Tone tone = Tone::primary,
                       QWidget* parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return tone_; }
    void setElided(bool elided);
    void setMedium(bool medium);

    // The font of a text style, made from the given body font.
    static QFont font(Style style, const QFont& body);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    Tone tone_;
    bool elided_ = false;
    bool medium_ = false;
};
