#include "CliFiles.h"
#include "CliOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int jpegQuality = 92;

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The same file, whatever the names: hard links and symbolic links included.
bool sameFile(const QString& a, const QString& b) {
    struct stat first = {};
    struct stat second = {};
    return ::stat(encoded(a).constData(), &first) == 0 && ::stat(encoded(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<QString> isAnInput(const QString& output, const QStringList& inputs) {
    for (const QString& input : inputs) {
        if (sameFile(output, input)) {
            return CliText::tr("--output: %1 is one of the inputs; write the result to another file")
                .arg(output);
        }
    }
    return std::nullopt;
}

// A hidden file in the target's folder, so that the final move stays on one file system. The kernel applies
// the umask to its 0666, as for any file the program makes.
class StagedFile {
public:
    explicit StagedFile(const QString& output) {
        const QFileInfo target(output);
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            path_ = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' +
                    QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part");
            fd_ = ::open(encoded(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) {
                break;
            }
        }
        error_ = fd_ < 0 ? errno : 0;
    }
    ~StagedFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_) {
            ::unlink(encoded(path_).constData());
        }
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }
    const QString& path() const { return path_; }
    void committed() { committed_ = true; }

private:
    QString path_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// Moves the staged file to its name without ever replacing what is there. Some file systems lack the
// no-replace rename; a hard link gives the same promise there.
int moveIntoPlaceWithoutReplacing(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(),
                    RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (::link(encoded(from).constData(), encoded(to).constData()) != 0) {
        return errno;
    }
    ::unlink(encoded(from).constData());
    return 0;
}

} // namespace

namespace CliFiles {

std::optional<QString> inputProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) {
        return std::nullopt;
    }
    return info.exists() ? CliText::tr("Not a file.") : CliText::tr("No such file.");
}

std::optional<QString> outputProblem(const QString& output, const QStringList& inputs, bool overwrite) {
    struct stat there = {};
    if (::lstat(encoded(output).constData(), &there) != 0) {
        return std::nullopt;
    }
    if (const auto input = isAnInput(output, inputs)) {
        return input;
    }
    if (!overwrite) {
        return CliText::tr("--output: %1 already exists; give --overwrite to replace it").arg(output);
    }
    const QFileInfo info(output);
    if (info.exists() && !info.isFile()) {
        return CliText::tr("--output: %1 exists and is not a file").arg(output);
    }
    return std::nullopt;
}

std::optional<QString> writeImage(const QImage& image, const QString& output, const char* format,
                                  bool overwrite, const QStringList& inputs) {
    const auto failed = [&output](const QString& reason) {
        return CliText::tr("Could not write %1: %2").arg(output, reason);
    };
    // Replacing through a link writes to the file it points to, not over the link.
    QString target = output;
    if (overwrite && QFileInfo(output).isSymLink() && !QFileInfo(output).canonicalFilePath().isEmpty()) {
        target = QFileInfo(output).canonicalFilePath();
    }
    StagedFile staged(target);
    if (staged.fd() < 0) {
        return failed(systemError(staged.error()));
    }
    {
        QFile file;
        if (!file.open(staged.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            return failed(file.errorString());
        }
        QImageWriter writer(&file, format);
        const bool jpeg = qstrcmp(format, "jpeg") == 0;
        if (jpeg) {
            writer.setQuality(jpegQuality);
        }
        // JPEG has no alpha channel; the colours are written as stored.
        if (!writer.write(image.convertToFormat(jpeg ? QImage::Format_RGB888 : QImage::Format_RGBA8888))) {
            return failed(writer.errorString());
        }
        if (!file.flush()) {
            return failed(file.errorString());
        }
    }
    struct stat existing = {};
    if (overwrite && ::stat(encoded(target).constData(), &existing) == 0) {
        ::fchmod(staged.fd(), existing.st_mode & 07777);
    }
    if (::fsync(staged.fd()) != 0) {
        return failed(systemError(errno));
    }
    // Checked again at the last moment: the output may have become an input (a link) while we worked.
    if (const auto problem = outputProblem(target, inputs, overwrite)) {
        return problem;
    }
    int error = 0;
    if (overwrite) {
        error = ::rename(encoded(staged.path()).constData(), encoded(target).constData()) == 0 ? 0 : errno;
    } else {
        error = moveIntoPlaceWithoutReplacing(staged.path(), target);
    }
    if (error == EEXIST) {
        return CliText::tr("--output: %1 already exists; give --overwrite to replace it").arg(output);
    }
    if (error != 0) {
        return failed(systemError(error));
    }
    staged.committed();
    return std::nullopt;
}

} // namespace CliFiles
