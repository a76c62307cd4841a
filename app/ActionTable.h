// The window's commands in one table, as stmtool keeps its commands: each entry says what the command is
// called, which keys it takes, where the menus put it, when it is enabled or checked, and what it runs.
// The features of the window add their commands here, group by group, and never build a menu themselves:
// the view's context menu is filled from the table (its groups in the order they were first added, split
// by lines; those it folds into submenus of its own go below the rest), a rod's own menu from the entries
// of the view menu's "Rod" submenu, and a menu bar from the entries' menu-bar places. The keyboard's list
// is the table's too (KeyList).
//
// A command's keys either belong to the window (a window action: they work wherever the focus is, and the
// action is never disabled, so that a key it takes never falls through to the control with the focus), or
// are the window's only when the control with the focus leaves them unused (F, G, the arrows, Delete: the
// window handles those itself). Menu items only show the keys; bound to the menu alone, which never has
// the focus while closed, they take none from the window.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

/// The menu of the menu bar a command lies in.
enum class TMenuBarMenu { None, File, Edit, View, Linkage, Analysis, Synthesis, Help };

/// The menu bar's menus in their order, with their titles.
struct TMenuBarTitle {
    TMenuBarMenu Menu;
    const char* Title;
};
extern const TMenuBarTitle kMenuBarTitles[7];

/// How a command's keys reach it.
enum class TKeyScope {
    Window,  ///< a window action named WindowAction takes them wherever the focus is
    Unused,  ///< the window takes them when the control with the focus leaves them unused
};

/// What an entry of the table is.
enum class TCommandKind {
    Item,     ///< a command that runs
    Submenu,  ///< a submenu: the entries whose Submenu is its Id lie in it
    Choices,  ///< a submenu whose check items are exclusive choices, one of them checked
};

struct TCommand {
    const char* Id;    ///< the object name of its menu items; one per table
    const char* Text;  ///< its caption
    std::function<void()> Run = {};
    /// The group of its menu (a menu of the menu bar, the view menu, or its submenu) it lies in; the groups of a
    /// menu follow one another in the order they first appear, split by lines.
    const char* Group = nullptr;
    /// True when the view menu shows it (an entry of a submenu: when its submenu is shown).
    bool ViewMenu = true;
    /// Where the menu bar puts it (a submenu's entries follow their submenu).
    TMenuBarMenu MenuBar = TMenuBarMenu::None;
    QList<QKeySequence> Keys = {};
    TKeyScope Scope = TKeyScope::Window;
    /// The object name of the window action that takes the keys (window keys only).
    const char* WindowAction = nullptr;
    /// Asked when a menu showing it opens, and by Refresh; empty: always enabled.
    std::function<bool()> Enabled = {};
    /// Non-empty: a check item, checked as this says when its menu opens and at Refresh.
    std::function<bool()> Checked = {};
    /// Non-empty: the caption as this gives it when its menu opens (Text stays the command's name).
    std::function<QString()> Caption = {};
    /// The Id of the submenu it lies in; null for none.
    const char* Submenu = nullptr;
    TCommandKind Kind = TCommandKind::Item;
};

class TActionTable : public QObject {
    Q_OBJECT
public:
    /// The table of Window, whose window actions are made on it.
    explicit TActionTable(QWidget& Window);

    /// Adds Command at the end of the table; a command with window keys gets its window action now,
    /// which is given back (else null).
    QAction* Add(TCommand Command);
    /// Adds a submenu of exclusive choices (Submenu, its kind set here) and one item in it for each of
    /// Choices, each a caption, an object name and a value: the one whose value Current() gives is checked,
    /// choosing one calls Choose with its value.
    template <class T>
    void AddChoices(TCommand Submenu, const std::vector<std::pair<std::pair<const char*, const char*>, T>>& Choices,
                    std::function<T()> Current, std::function<void(T)> Choose) {
        Submenu.Kind = TCommandKind::Choices;
        const char* const Parent = Submenu.Id;
        const TMenuBarMenu Place = Submenu.MenuBar;
        Add(std::move(Submenu));
        for (const auto& [Names, Value] : Choices)
            Add({.Id = Names.second,
                 .Text = Names.first,
                 .Run = [Choose, Value] { Choose(Value); },
                 .MenuBar = Place,
                 .Checked = [Current, Value] { return Current() == Value; },
                 .Submenu = Parent});
    }

    const std::vector<TCommand>& commands() const { return Commands_; }
    /// The entry of Id, or null.
    const TCommand* Find(const char* Id) const;
    /// The window action of the command Id, or null.
    QAction* windowAction(const char* Id) const;

    /// One line of the keyboard's list: a command and the keys that run it.
    struct TKeyLine {
        QString Text;
        QList<QKeySequence> Keys;
        TKeyScope Scope;
    };
    /// Every command that takes keys, in table order.
    std::vector<TKeyLine> KeyList() const;

    /// Work to run each time the view menu opens, before its items are brought up to date (an item that acts
    /// where the menu was opened learns the place here).
    void WhenViewMenuOpens(std::function<void()> Work) { Opening_.push_back(std::move(Work)); }
    /// The view menu shows the entries of Groups in a submenu of its own, Id captioned Text, so that the menu
    /// stays short: the folds follow the groups left in the menu itself, in the order they were asked for, each
    /// group in its place among them. Asked before FillViewMenu.
    void FoldInViewMenu(const char* Id, const char* Text, std::vector<const char*> Groups);
    /// Fills Menu with the view menu: the entries it shows, outside any submenu, and their submenus. Each
    /// time it opens, the work given to WhenViewMenuOpens runs, then every item is brought up to date.
    void FillViewMenu(QMenu& Menu);
    /// Fills Menu with the entries of submenu Id, as a menu of its own.
    void FillSubmenu(QMenu& Menu, const char* Id);
    /// Fills Bar with a menu for each menu-bar place that has commands.
    void FillMenuBar(QMenuBar& Bar);

    /// Brings every menu item and window action made from the table up to date (enabled, checked, caption);
    /// or only those of command Id.
    void Refresh();
    void Refresh(const char* Id);

private:
    /// A menu item or window action made from entry Index.
    struct TMade {
        size_t Index;
        QPointer<QAction> Action;
        bool Window;
    };
    /// Adds the entries Which gives (table order), in groups, to Menu, and their submenus' entries below them.
    void fill(QMenu& Menu, const std::function<bool(const TCommand&)>& Which);
    QAction* addItem(QMenu& Menu, size_t Index);
    void refresh(const TMade& Made) const;
    /// The fold of the view menu that holds Group, or null.
    const char* foldOf(const char* Group) const;
    /// Every item Menu holds is brought up to date as it opens.
    void refreshOnShow(QMenu& Menu);

    QWidget& Window_;
    std::vector<TCommand> Commands_;
    std::vector<TMade> Made_;
    std::vector<std::function<void()>> Opening_;
    struct TFold {
        const char* Id;
        const char* Text;
        std::vector<const char*> Groups;
    };
    std::vector<TFold> Folds_;
};
