// Probing several clips at a time: ffprobe on PATH is tests/support/meeting-ffprobe.sh, which logs when each
// call starts and ends and holds the first calls until enough have started, so the log shows how many ran at
// once without depending on timing.
#include "AppModelTestSupport.h"

#include "Export/ExportJobs.h"

#include <QFile>

using testsupport::ScopedEnv;

namespace {

class ClipProbing : public AppModelTest {
protected:
    void SetUp() override {
        QFile::link(testsupport::supportTool(QStringLiteral("meeting-ffprobe.sh")),
                    tools.filePath("ffprobe"));
        real.emplace("LOOMCUT_REAL_FFPROBE", QFile::encodeName(QStandardPaths::findExecutable("ffprobe")));
        path.emplace("PATH", QFile::encodeName(tools.path()) + ':' + qgetenv("PATH"));
        log.emplace("LOOMCUT_FFPROBE_LOG", QFile::encodeName(tools.filePath("log.txt")));
        meet.emplace("LOOMCUT_FFPROBE_MEET",
                     QByteArray::number(AppModel::maximumProbes(ExportJobs::availableCores())));
        AppModelTest::SetUp();
    }

    QStringList logLines() const {
        QFile file(tools.filePath("log.txt"));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    QTemporaryDir tools;
    std::optional<ScopedEnv> path, real, log, meet;
};

// Two drops in quick succession, the second while the first one's probes run: the calls overlap up to the
// bound and never past it, every clip is probed once, and each result lands on its own clip in list order.
TEST_F(ClipProbing, ClipsAreProbedSeveralAtATimeWithinTheBoundAndEachOnce) {
    const int count = 2 * AppModel::maximumProbes(ExportJobs::availableCores());
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        testsupport::ClipSpec spec;
        spec.seconds = 1 + i % 2; // tells the results apart
        paths << clip(QStringLiteral("c%1.mp4").arg(i), spec);
    }
    model->addURLs(urlsOf(paths.mid(0, count / 2)));
    addAndProbe(paths.mid(count / 2));

    int running = 0;
    int most = 0;
    QStringList started;
    for (const QString& line : logLines()) {
        if (line.startsWith(QLatin1String("start "))) {
            started << line.mid(6);
            most = std::max(most, ++running);
        } else {
            --running;
        }
    }
    EXPECT_EQ(most, AppModel::maximumProbes(ExportJobs::availableCores()));
    EXPECT_EQ(started.size(), count);
    EXPECT_EQ(QSet<QString>(started.begin(), started.end()).size(), count) << "a clip probed twice";

    const QList<ClipItem> clips = model->clips();
    ASSERT_EQ(clips.size(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(clips.at(i).url.toLocalFile(), paths.at(i));
        ASSERT_TRUE(clips.at(i).duration) << i;
        EXPECT_NEAR(*clips.at(i).duration, 1 + i % 2, 0.1) << i;
    }
    EXPECT_EQ(model->selectedClipID(), clips.first().id);
}

} // namespace
