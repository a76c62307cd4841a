// The linkage view's context menu, opened by a right click where no joint is within reach: items in
// groups split by lines, in the order they are added. An item may say when it is enabled and a submenu of
// choices which choice is checked; the menu asks them each time it opens, so that it shows the linkage
// shown then. Adding a group is Group() and then its items.
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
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
        const char* Name;               ///< the item's object name
        std::function<void()> Run;      ///< what choosing it does
        std::function<bool()> Enabled;  ///< asked when the menu opens; empty: always enabled
    };
    /// Adds an item to the group begun last.
    QAction* Add(TItem Item);

    struct TChoice {
        const char* Caption;
        const char* Name;  ///< the choice's object name
    };
    /// Adds a submenu of exclusive, checkable choices (its object name Name). When the menu opens, the
    /// choice at the index Current() gives is checked; choosing one calls Choose with its index.
    QMenu* AddChoices(const char* Title, const char* Name, const std::vector<TChoice>& Choices,
                      std::function<int()> Current, std::function<void(int)> Choose);

    /// Opens the menu at the global screen position GlobalPos, when it has items. It is not modal: the
    /// motion goes on while it is open.
    void Popup(QPoint GlobalPos);

private:
    /// Brings every item's state up to date.
    void refresh();

    QMenu* Menu_;
    std::vector<std::function<void()>> Refresh_;
};
