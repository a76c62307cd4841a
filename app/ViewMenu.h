// The linkage view's context menu, opened by a right click where no joint is within reach: items in
// groups split by lines, in the order they are added. An item may say when it is enabled and a submenu of
// choices which choice is checked; the menu asks them each time it opens, so that it shows the linkage
// shown then. Adding a group is Group() and then its items.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QWidget;

class TViewMenu : public QObject {
public:
    /// The menu, a child of Owner named "ViewMenu".
    explicit TViewMenu(QWidget& Owner);

    QMenu* menu() const { return Menu_; }

    /// Starts a group: the items added next follow a line (none before the first group).
    void Group();

    struct TItem {
        const char* Caption;
        const char* Name;                    ///< the item's object name
        std::function<void()> Run;           ///< what choosing it does
        std::function<bool()> Enabled;       ///< asked when the menu opens; empty: always enabled
        std::function<bool()> Checked = {};  ///< non-empty: a check item, checked as this says when the menu opens
        std::function<QString()> Text = {};  ///< non-empty: the caption as this gives it when the menu opens
    };
    /// Adds an item to the group begun last.
    QAction* Add(TItem Item);
    /// Adds an empty submenu (its object name Name) to the group begun last.
    QMenu* AddSubmenu(const char* Title, const char* Name);
    /// Adds an item to Submenu, one that AddSubmenu made.
    QAction* Add(QMenu* Submenu, TItem Item);

    template <class T>
    struct TChoice {
        const char* Caption;
        const char* Name;  ///< the choice's object name
        T Value;
    };
    /// Adds a submenu of exclusive, checkable choices (its object name Name), one for each value. When the
    /// menu opens, the choice of the value Current() gives is checked; choosing one calls Choose with its
    /// value.
    template <class T>
    QMenu* AddChoices(const char* Title, const char* Name, const std::vector<TChoice<T>>& Choices,
                      std::function<T()> Current, std::function<void(T)> Choose) {
        std::vector<std::pair<const char*, const char*>> Items;
        std::vector<T> Values;
        for (const TChoice<T>& C : Choices) {
            Items.emplace_back(C.Caption, C.Name);
            Values.push_back(C.Value);
        }
        return addChoices(
            Title, Name, Items,
            [Values, Current = std::move(Current)] {
                const T Now = Current();
                for (size_t i = 0; i < Values.size(); ++i)
                    if (Values[i] == Now) return static_cast<int>(i);
                return -1;
            },
            [Values, Choose = std::move(Choose)](int I) { Choose(Values[static_cast<size_t>(I)]); });
    }

    /// Opens the menu at the global screen position GlobalPos, when it has items. It is not modal: the
    /// motion goes on while it is open.
    void Popup(QPoint GlobalPos);

private:
    /// AddChoices by the choices' indices: Items holds each one's caption and object name.
    QMenu* addChoices(const char* Title, const char* Name,
                      const std::vector<std::pair<const char*, const char*>>& Items, std::function<int()> Current,
                      std::function<void(int)> Choose);
    /// Brings every item's state up to date.
    void refresh();

    QMenu* Menu_;
    std::vector<std::function<void()>> Refresh_;
};
