#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// One Loomcut per desktop session: the first instance owns a name on the session bus and takes the files
// that later starts hand to it, so a file opened from the file manager joins the list already on screen.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.loomcut.Loomcut")

public:
    static constexpr const char* serviceName = "org.loomcut.Loomcut";
    static constexpr const char* objectPath = "/org/loomcut/Loomcut";

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name; false when another instance has it (or there is no session bus).
    bool claim();
    bool isClaimed() const { return claimed_; }

    // Gives the files (absolute paths, possibly none) to the instance that owns the name and asks it to
    // come to the front; false when there is none or it did not answer in time.
    static bool handOver(const QStringList& paths);

public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Open(const QStringList& paths);

Q_SIGNALS:
    void filesReceived(const QList<QUrl>& urls);
    void activationRequested();

private:
    bool claimed_ = false;
};
