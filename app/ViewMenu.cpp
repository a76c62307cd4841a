/*
 * Builds a context menu whose items show the state at the moment it opens. Adding an item that has
 * a state, or a submenu of choices, stores closures in Refresh_, and the menu's aboutToShow signal
 * runs them in the order they were added, before the menu is seen. The closures hold bare QAction
 * pointers, so an added action must live as long as the menu can open.
 */
#include "app/ViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

TViewMenu::TViewMenu(QWidget& Owner) : QObject(&Owner), Menu_(new QMenu(&Owner)) {
    Menu_->setObjectName("ViewMenu");
    connect(Menu_, &QMenu::aboutToShow, this, [this] { refresh(); });
}

void TViewMenu::Group() {
    if (!Menu_->isEmpty()) Menu_->addSeparator();
}

QAction* TViewMenu::Add(TItem Item) { return Add(Menu_, std::move(Item)); }

QMenu* TViewMenu::AddSubmenu(const char* Title, const char* Name) {
    QMenu* Sub = Menu_->addMenu(Title);
    Sub->setObjectName(Name);
    return Sub;
}

QAction* TViewMenu::Add(QMenu* Submenu, TItem Item) {
    QAction* Action = Submenu->addAction(Item.Caption);
    Action->setObjectName(Item.Name);
    connect(Action, &QAction::triggered, this, std::move(Item.Run));
    // Enabled is not asked here: the action stays enabled until the menu first opens.
    if (Item.Enabled)
        Refresh_.push_back([Action, Enabled = std::move(Item.Enabled)] { Action->setEnabled(Enabled()); });
    if (Item.Checked) {
        // Checkable comes first, as setChecked does nothing on an action that is not checkable.
        Action->setCheckable(true);
        Action->setChecked(Item.Checked());
        // setChecked emits toggled but not triggered, so a refresh does not run the item's Run.
        Refresh_.push_back([Action, Checked = std::move(Item.Checked)] { Action->setChecked(Checked()); });
    }
    if (Item.Text) {
        Action->setText(Item.Text());
        Refresh_.push_back([Action, Text = std::move(Item.Text)] { Action->setText(Text()); });
    }
    return Action;
}

QMenu* TViewMenu::addChoices(const char* Title, const char* Name,
                             const std::vector<std::pair<const char*, const char*>>& Items,
                             std::function<int()> Current, std::function<void(int)> Choose) {
    QMenu* Sub = Menu_->addMenu(Title);
    Sub->setObjectName(Name);
    auto* Group = new QActionGroup(Sub);
    Group->setExclusive(true);
    for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
        QAction* Item = Sub->addAction(Items[i].first);
        Item->setObjectName(Items[i].second);
        Item->setCheckable(true);
        Group->addAction(Item);
        connect(Item, &QAction::triggered, this, [Choose, i] { Choose(i); });
    }
    // value() gives null for an index outside the list, so when Current() gives -1 no action is
    // touched and the earlier check stays.
    const auto Check = [Group, Current = std::move(Current)] {
        // Checking one in the exclusive group unchecks the others.
        if (QAction* Chosen = Group->actions().value(Current())) Chosen->setChecked(true);
    };
    Refresh_.push_back(Check);
    // The submenu checks again as it opens: the linkage may have changed while the menu stood open.
    connect(Sub, &QMenu::aboutToShow, this, Check);
    return Sub;
}

void TViewMenu::Popup(QPoint GlobalPos) {
    if (!Menu_->isEmpty()) Menu_->popup(GlobalPos);
}

void TViewMenu::refresh() {
    for (const auto& Refresh : Refresh_) Refresh();
}
