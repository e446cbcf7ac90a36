/*
 * Rebuilds the whole menu from the stored paths whenever a new list is set. Picking an entry emits
 * its full path, and the menu leaves its own list as it is until setPaths() is called again.
 */
#include "Views/RecentLUTsMenu.h"

#include <QFileInfo>

RecentLUTsMenu::RecentLUTsMenu(QWidget* parent)
    : QMenu(tr("&Recent LUTs"), parent) {
    rebuild();
}

void RecentLUTsMenu::setPaths(const QStringList& paths) {
    paths_ = paths;
    rebuild();
}

void RecentLUTsMenu::rebuild() {
    clear();
    for (qsizetype i = 0; i < paths_.size(); ++i) {
        const QString path = paths_.at(i);
        // Numbered mnemonics: the names themselves would clash and their & would be eaten.
        QString name = QFileInfo(path).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Entry 0 with the file "a&b.cube" becomes "&1 a&&b.cube" and reads "1 a&b.cube". From the
        // tenth entry on the mnemonic is the first digit, so 10 shares the key 1.
        QAction* action = addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        action->setToolTip(path);
        action->setStatusTip(path);
        connect(action, &QAction::triggered, this, [this, path] { emit chosen(path); });
    }
    if (!paths_.isEmpty()) {
        addSeparator();
    }
    QAction* clearAction = addAction(tr("&Clear Menu"));
    clearAction->setEnabled(!paths_.isEmpty());
    connect(clearAction, &QAction::triggered, this, &RecentLUTsMenu::clearRequested);
}
