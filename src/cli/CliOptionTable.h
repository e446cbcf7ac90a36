#pragma once

#include "CliOptions.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// The options loomcut-cli takes: their names, the commands that take them, the kind and range of their
// values, and how a value read lands in CliOptions.
namespace CliOptionTable {

enum class ValueKind { flag, number, integer, text, codec, quality, encoder };

enum CommandMask : unsigned {
    onProbe = 1u << 0,
    onConvert = 1u << 1,
    onStill = 1u << 2,
    onGrade = 1u << 3,
    onImages = onStill | onGrade,
    onGrading = onConvert | onStill | onGrade,
};

// A parsed value, handed to the option's setter.
struct Value {
    QString text;
    double number = 0;
    int integer = 0;
    VideoCodec codec = VideoCodec::hevc;
    QualityPreset quality = QualityPreset::high;
    EncoderPin encoder = EncoderPin::software;
};

constexpr double unbounded = std::numeric_limits<double>::infinity();

// The closed range a number must lie in; the same ranges are stated in --help.
struct Range {
    double min = -unbounded;
    double max = unbounded;
};
constexpr Range anyValue;

struct OptionSpec {
    const char* name;
    ValueKind kind;
    unsigned commands; // CommandMask bits of the commands that take it
    Range range;
    void (*apply)(CliOptions&, const Value&);
};

// The option of that name ("--lut"), or null.
const OptionSpec* findOption(const QString& name);

// The names of the options any of those commands take, in the table's order.
QStringList optionNames(unsigned commands);

// Reads an option's value text into value; the reason when it is not one the option takes.
std::optional<QString> parseValue(const OptionSpec& spec, const QString& text, Value& value);

} // namespace CliOptionTable
