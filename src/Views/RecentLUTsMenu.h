#pragma once

#include <QMenu>
#include <QStringList>

// File ▸ Recent LUTs: the last LUTs taken, most recent first, and Clear. It shows the list it is given and
// says what the user picked; who keeps the list decides what is in it.
class RecentLUTsMenu : public QMenu {
    Q_OBJECT

public:
    explicit RecentLUTsMenu(QWidget* parent = nullptr);

    void setPaths(const QStringList& paths);
    const QStringList& paths() const { return paths_; }

signals:
    void chosen(const QString& path);
    void clearRequested();

private:
    void rebuild();

    QStringList paths_;
};
