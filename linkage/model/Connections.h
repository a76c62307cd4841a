// The joint list: the joints, owned and kept in name order (letter case ignored).
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linkage/model/Connection.h"

class TStream;

/// The joints, sorted by name (case-insensitive) and owned. A name already present refuses the newcomer.
class TConnections {
public:
    TConnections() = default;
    TConnections(TConnections&& Other) noexcept;
    TConnections& operator=(TConnections&& Other) noexcept;

    /// A number that changes whenever the list may have released a joint (a removal, a load, a move):
    /// a pointer to a joint taken while Generation() had its present value still points at it. No two
    /// lists share a value.
    uint64_t Generation() const { return Generation_; }

    int Count() const { return static_cast<int>(Items_.size()); }
    /// The joint at Index, 0 <= Index < Count().
    TConnection* Objects(int Index) const {
        assert(Index >= 0 && Index < Count());
        return Items_[Index].Object.get();
    }
    /// The name at Index, 0 <= Index < Count().
    const std::string& Strings(int Index) const {
        assert(Index >= 0 && Index < Count());
        return Items_[Index].Key;
    }
    /// Binary search: true and the index of Name, or false and the index where it would go.
    bool Find(std::string_view Name, int& Index) const;
    /// Adds Object under Name at its sorted place and returns its index. When Name is present already
    /// the list keeps its joint, releases Object and returns the index of the joint it kept.
    int AddObject(std::string Name, std::unique_ptr<TConnection> Object);
    /// Releases the joint at Index, 0 <= Index < Count(); the joints after it move up one place.
    void Remove(int Index);
    /// Takes the joint at Index, 0 <= Index < Count(), out of the list and hands it over; the joints after
    /// it move up one place.
    std::unique_ptr<TConnection> Take(int Index);
    /// Stores the joint at Index, 0 <= Index < Count(), under NewName instead (its Name is the caller's to
    /// set) at its sorted place, and returns that place. NewName must name no other joint.
    int Rename(int Index, std::string NewName);
    /// Releases every joint and empties the list.
    void Clear();

    void save(TStream& Stream) const;
    void load(TStream& Stream);

private:
    struct Item {
        std::string Key;
        std::unique_ptr<TConnection> Object;
    };
    static uint64_t newGeneration();

    std::vector<Item> Items_;
    uint64_t Generation_ = newGeneration();
};
