// The view menu's order: each part of the program adds its items in its own setup function; once all
// are in, they are put in groups with separators between them, the history first (as in an Edit menu),
// then the steps by hand, the motion settings and the exports.
#include <QAction>
#include <QMenu>

#include "app/U_Morvane3.h"

namespace {
// Object names of the items (for a submenu, of the menu itself), group by group.
const char* const kGroups[][2] = {
    {"ViewMenuUndo", "ViewMenuRedo"},
    {"StepForward", "StepBack"},
    {"BindMenu", "MotionMenu"},
    {"ExportPictureAction", "ExportPathsAction"},
};

QAction* itemNamed(QMenu& Menu, const char* Name) {
    for (QAction* Item : Menu.actions()) {
        if (Item->objectName() == Name) return Item;
        if (Item->menu() && Item->menu()->objectName() == Name) return Item;
    }
    return nullptr;
}
}  // namespace

void TForm1::arrangeViewMenu() {
    QList<QAction*> Rest = ViewMenu->actions();
    QList<QList<QAction*>> Groups;
    for (const auto& Names : kGroups) {
        QList<QAction*> Group;
        for (const char* Name : Names)
            if (QAction* Item = itemNamed(*ViewMenu, Name)) {
                Group << Item;
                Rest.removeOne(Item);
            }
        if (!Group.isEmpty()) Groups << Group;
    }
    // Anything not named above keeps its place after the groups.
    if (!Rest.isEmpty()) Groups << Rest;
    for (QAction* Item : ViewMenu->actions()) ViewMenu->removeAction(Item);
    for (qsizetype i = 0; i < Groups.size(); ++i) {
        if (i > 0) ViewMenu->addSeparator();
        ViewMenu->addActions(Groups[i]);
    }
    // The history's items show the keys that do the same in the window. Bound to the menu alone, which
    // never has the focus while closed, they take no key from the window's own actions.
    for (auto [Item, Keys] : {std::pair{itemNamed(*ViewMenu, "ViewMenuUndo"), UndoAction},
                              std::pair{itemNamed(*ViewMenu, "ViewMenuRedo"), RedoAction}}) {
        if (!Item || !Keys) continue;
        Item->setShortcuts(Keys->shortcuts());
        Item->setShortcutContext(Qt::WidgetShortcut);
    }
}
