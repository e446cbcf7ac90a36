#pragma once

#include <QFile>
#include <QString>

#include <optional>

// The results of a convert as JSON lines (docs/CLI.md has their schema): one object per clip as it ends
// and one summary, on standard output with --json and appended to the --manifest file.
class ResultLog {
public:
    struct Clip {
        QString input;
        std::optional<QString> output;
        QString status; // "done", "failed", "skipped", "stopped", "not-converted"
        std::optional<QString> reason;
        std::optional<double> seconds;
        std::optional<qint64> frames;
        std::optional<QString> encoder;
    };
    struct Summary {
        int done = 0;
        int failed = 0;
        int skipped = 0;
        int stopped = 0;
        int notConverted = 0;
        std::optional<QString> combined; // the joined file
        int exitStatus = 0;
        double seconds = 0;
    };

    static QString clipLine(const Clip& clip);
    static QString summaryLine(const Summary& summary);

    // Opens the manifest for appending (a run that finishes a batch adds to the first run's lines); the
    // reason when it cannot be.
    std::optional<QString> open(bool toStandardOutput, const std::optional<QString>& manifest);
    bool isActive() const { return toStandardOutput_ || manifest_.isOpen(); }

    void add(const Clip& clip);
    void add(const Summary& summary);

private:
    void write(const QString& line);

    bool toStandardOutput_ = false;
    QFile manifest_;
};
