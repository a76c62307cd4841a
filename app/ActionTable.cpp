/*
 * Turns a table of commands into menus and window actions and keeps these in step with what the
 * commands report. Entries are only appended, and the menu builders read the table once, so
 * commands must be added before a menu is filled. Each action made is noted in Made_ with its
 * entry's index, which is how the refreshes get from an action back to the entry's Enabled,
 * Checked and Caption. Menus refresh as they open; Refresh does the same on request.
 */
#include "app/ActionTable.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <cstring>

#include "app/FormKeys.h"

const TMenuBarTitle kMenuBarTitles[7] = {{TMenuBarMenu::File, "File"},         {TMenuBarMenu::Edit, "Edit"},
                                         {TMenuBarMenu::View, "View"},         {TMenuBarMenu::Linkage, "Linkage"},
                                         {TMenuBarMenu::Analysis, "Analysis"}, {TMenuBarMenu::Synthesis, "Synthesis"},
                                         {TMenuBarMenu::Help, "Help"}};

namespace {
/// The check items of Menu become one exclusive group: checking one unchecks the others.
void makeExclusive(QMenu& Menu) {
    // The menu owns the group, so both go together. Only items already in the menu join, which is
    // why callers fill it first.
    auto* Exclusive = new QActionGroup(&Menu);
    Exclusive->setExclusive(true);
    for (QAction* A : Menu.actions())
        if (A->isCheckable()) Exclusive->addAction(A);
}

/// Two names of the table are the same (null is no name, equal only to null).
bool sameName(const char* A, const char* B) {
    // strcmp must not see a null. Two nulls count as equal, so entries without a Group form one
    // group together.
    if (!A || !B) return A == B;
    return std::strcmp(A, B) == 0;
}
}  // namespace

TActionTable::TActionTable(QWidget& Window) : QObject(&Window), Window_(Window) {}

QAction* TActionTable::Add(TCommand Command) {
    Q_ASSERT(!Find(Command.Id));
    Commands_.push_back(std::move(Command));
    const size_t Index = Commands_.size() - 1;
    const TCommand& C = Commands_.back();
    if (C.Scope != TKeyScope::Window || !C.WindowAction || C.Keys.isEmpty() || C.Kind != TCommandKind::Item)
        return nullptr;
    // The lambda keeps the index and not a reference, because a later Add may move the vector's
    // entries. Run is called unchecked, so an entry that gets a window action must have one.
    QAction* Action = AddWindowAction(Window_, C.WindowAction, C.Keys, [this, Index] { Commands_[Index].Run(); });
    Action->setText(C.Text);
    if (C.Checked) Action->setCheckable(true);
    Made_.push_back({Index, Action, true});
    refresh(Made_.back());
    return Action;
}

// The pointer given back points into Commands_ and holds only until the next Add.
const TCommand* TActionTable::Find(const char* Id) const {
    for (const TCommand& C : Commands_)
        if (sameName(C.Id, Id)) return &C;
    return nullptr;
}

QAction* TActionTable::windowAction(const char* Id) const {
    for (const TMade& M : Made_)
        if (M.Window && sameName(Commands_[M.Index].Id, Id)) return M.Action;
    return nullptr;
}

std::vector<TActionTable::TKeyLine> TActionTable::KeyList() const {
    std::vector<TKeyLine> Lines;
    for (const TCommand& C : Commands_)
        if (!C.Keys.isEmpty()) Lines.push_back({QString::fromUtf8(C.Text), C.Keys, C.Scope});
    return Lines;
}

QAction* TActionTable::addItem(QMenu& Menu, size_t Index) {
    const TCommand& C = Commands_[Index];
    QAction* Action = Menu.addAction(QString::fromUtf8(C.Text));
    Action->setObjectName(C.Id);
    if (!C.Keys.isEmpty()) ShowKeys(Action, C.Keys);
    if (C.Checked) Action->setCheckable(true);
    // Qt has already flipped a check item by the time Run is called; the next refresh sets the
    // mark to what Checked says.
    if (C.Run) connect(Action, &QAction::triggered, this, [this, Index] { Commands_[Index].Run(); });
    Made_.push_back({Index, Action, false});
    // The items start enabled and are asked when their menu opens; the checks and captions show at once.
    if (C.Checked) Action->setChecked(C.Checked());
    if (C.Caption) Action->setText(C.Caption());
    return Action;
}

// Works in two passes: the first notes the entries and their groups in order of first appearance,
// the second writes group by group. Entries with groups a, b, a thus give both a entries, a line,
// then b.
void TActionTable::fill(QMenu& Menu, const std::function<bool(const TCommand&)>& Which) {
    std::vector<size_t> Entries;
    std::vector<const char*> Groups;
    for (size_t i = 0; i < Commands_.size(); ++i) {
        const TCommand& C = Commands_[i];
        if (!Which(C)) continue;
        Entries.push_back(i);
        bool Known = false;
        for (const char* G : Groups) Known = Known || sameName(G, C.Group);
        if (!Known) Groups.push_back(C.Group);
    }
    for (const char* Group : Groups) {
        if (!Menu.isEmpty()) Menu.addSeparator();
        for (size_t i : Entries) {
            const TCommand& C = Commands_[i];
            if (!sameName(C.Group, Group)) continue;
            if (C.Kind == TCommandKind::Item) {
                addItem(Menu, i);
                continue;
            }
            QMenu* Sub = Menu.addMenu(QString::fromUtf8(C.Text));
            Sub->setObjectName(C.Id);
            Made_.push_back({i, Sub->menuAction(), false});
            const char* const Id = C.Id;
            // Nested submenus come from this recursion, so a submenu must not lie within itself,
            // directly or through others.
            fill(*Sub, [Id](const TCommand& E) { return sameName(E.Submenu, Id); });
            if (C.Kind == TCommandKind::Choices) makeExclusive(*Sub);
            // A submenu checks again as it opens: the linkage may have changed while its menu stood open.
            refreshOnShow(*Sub);
        }
    }
}

void TActionTable::FoldInViewMenu(const char* Id, const char* Text, std::vector<const char*> Groups) {
    // Only the pointers are kept, so the strings must live as long as the table; literals do.
    Folds_.push_back({Id, Text, std::move(Groups)});
}

const char* TActionTable::foldOf(const char* Group) const {
    for (const TFold& Fold : Folds_)
        for (const char* G : Fold.Groups)
            if (sameName(G, Group)) return Fold.Id;
    return nullptr;
}

void TActionTable::refreshOnShow(QMenu& Menu) {
    connect(&Menu, &QMenu::aboutToShow, this, [this, &Menu] {
        // Items from addItem have their menu as parent, so this picks Menu's own out of everything
        // made.
        for (const TMade& M : Made_)
            if (M.Action && M.Action->parent() == &Menu) refresh(M);
    });
}

void TActionTable::FillViewMenu(QMenu& Menu) {
    fill(Menu, [this](const TCommand& C) { return C.ViewMenu && !C.Submenu && !foldOf(C.Group); });
    bool First = true;
    for (const TFold& Fold : Folds_) {
        const char* const Id = Fold.Id;
        if (First && !Menu.isEmpty()) Menu.addSeparator();
        First = false;
        QMenu* Sub = Menu.addMenu(QString::fromUtf8(Fold.Text));
        Sub->setObjectName(Id);
        fill(*Sub, [this, Id](const TCommand& C) { return C.ViewMenu && !C.Submenu && sameName(foldOf(C.Group), Id); });
        refreshOnShow(*Sub);
    }
    // Opening_ is read at each opening, so work registered after this call still runs.
    connect(&Menu, &QMenu::aboutToShow, this, [this] {
        for (const auto& Work : Opening_) Work();
        Refresh();
    });
}

void TActionTable::FillSubmenu(QMenu& Menu, const char* Id) {
    fill(Menu, [Id](const TCommand& C) { return sameName(C.Submenu, Id); });
    if (const TCommand* Sub = Find(Id); Sub && Sub->Kind == TCommandKind::Choices) makeExclusive(Menu);
    refreshOnShow(Menu);
}

void TActionTable::FillMenuBar(QMenuBar& Bar) {
    for (const TMenuBarTitle& Place : kMenuBarTitles) {
        bool Any = false;
        // Entries of a submenu do not count: AddChoices gives them their submenu's place, but they
        // reach the bar only through it.
        for (const TCommand& C : Commands_) Any = Any || (C.MenuBar == Place.Menu && !C.Submenu);
        if (!Any) continue;
        QMenu* Menu = Bar.addMenu(Place.Title);
        const TMenuBarMenu Which = Place.Menu;
        fill(*Menu, [Which](const TCommand& C) { return C.MenuBar == Which && !C.Submenu; });
        refreshOnShow(*Menu);
    }
}

void TActionTable::refresh(const TMade& Made) const {
    // The QPointer is null once the action's menu has been destroyed.
    if (!Made.Action) return;
    const TCommand& C = Commands_[Made.Index];
    // A window action is never disabled: its keys would go on to the control with the focus.
    if (C.Enabled && !Made.Window) Made.Action->setEnabled(C.Enabled());
    // setChecked emits toggled but not triggered, so a refresh does not run the command.
    if (C.Checked) Made.Action->setChecked(C.Checked());
    if (C.Caption && !Made.Window) Made.Action->setText(C.Caption());
}

void TActionTable::Refresh() {
    for (const TMade& M : Made_) refresh(M);
}

void TActionTable::Refresh(const char* Id) {
    for (const TMade& M : Made_)
        if (sameName(Commands_[M.Index].Id, Id)) refresh(M);
}
