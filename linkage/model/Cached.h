// Values worked out from a linkage, kept until the linkage changes in a way they depend on. The linkage's
// stamp (TLinkage::Stamp) changes with every change of its shape or its names; a cache says which of the
// two it was made from and compares the stamp it was made at with the linkage's, so that no caller has to
// remember which versions and counts to check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/// What a cached value is worked out from.
enum class TDependsOn : uint8_t {
    /// The shape: which joints and rods there are and how they are joined, the joints' kinds, the rods'
    /// drives, the motion type, and the joints' positions as an edit leaves them (not as the motion moves
    /// them). A change of names is a change of shape.
    Shape,
    /// The names alone: which joints there are under which names, which rods in which order, and the
    /// joints each rod names.
    Names,
};

/// The state of a linkage's shape and names at one moment. No two linkages, and no two shapes of one
/// linkage, share a stamp: a stamp taken from one linkage never passes for another's.
struct TLinkageStamp {
    uint64_t Shape = 0;   ///< renewed by every change of shape
    uint64_t Names = 0;   ///< renewed by every change of names
    uint64_t Joints = 0;  ///< renewed whenever the joint list may have released or moved a joint
    size_t JointCount = 0, RodCount = 0;

    /// True when what was worked out at stamp Then, from what On names, still holds now. The counts are
    /// compared as well, so that whatever changed the lists, indices taken then stay within them.
    bool Holds(const TLinkageStamp& Then, TDependsOn On) const {
        return (On != TDependsOn::Shape || Shape == Then.Shape) && Names == Then.Names && Joints == Then.Joints &&
               JointCount == Then.JointCount && RodCount == Then.RodCount;
    }
    friend bool operator==(const TLinkageStamp&, const TLinkageStamp&) = default;
};

/// When a cache was made and what it depends on: for caches whose value is spread over their owner's
/// members. TCached below holds its value itself.
class TFreshness {
public:
    explicit TFreshness(TDependsOn On) : On_(On) {}

    /// True when the cache was made for Linkage (anything with Stamp()) as it stands.
    template <class TModel>
    bool Fresh(const TModel& Linkage) const {
        return Made_ && Linkage.Stamp().Holds(Stamp_, On_);
    }
    /// The cache now holds for Linkage as it stands.
    template <class TModel>
    void Made(const TModel& Linkage) {
        Stamp_ = Linkage.Stamp();
        Made_ = true;
    }
    /// The cache holds for no linkage.
    void Forget() { Made_ = false; }
    /// The stamp of the linkage as it stood when the cache was made.
    const TLinkageStamp& MadeAt() const { return Stamp_; }
    TDependsOn DependsOn() const { return On_; }

private:
    TDependsOn On_;
    TLinkageStamp Stamp_;
    bool Made_ = false;
};

/// What the layers above work out from a linkage and keep with it, so that it lives no longer than the
/// linkage (the general motion's plan and working space, motion/GeneralMotion.h): at most one value of each
/// type, found by its type. The model knows none of the types and lets them all go at every change of its
/// shape, to give their memory back; a value kept still says by its own stamp whether it holds.
class TKeptValues {
public:
    /// The value of type T kept, or null.
    template <class T>
    T* Find() const {
        for (const auto& [key, value] : Items_)
            if (key == keyOf<T>()) return static_cast<T*>(value.get());
        return nullptr;
    }
    /// Keeps Value as the value of type T, in place of the one kept; returns it.
    template <class T>
    T& Keep(std::shared_ptr<T> Value) {
        T* const kept = Value.get();
        for (auto& [key, value] : Items_)
            if (key == keyOf<T>()) {
                value = std::move(Value);
                return *kept;
            }
        Items_.emplace_back(keyOf<T>(), std::move(Value));
        return *kept;
    }
    /// Lets every value go.
    void Clear() { Items_.clear(); }

private:
    /// One address per type, the same in every unit of the program.
    template <class T>
    static const void* keyOf() {
        static const char key = 0;
        return &key;
    }
    std::vector<std::pair<const void*, std::shared_ptr<void>>> Items_;
};

/// A value worked out from a linkage, with what it depends on.
template <class T>
class TCached {
public:
    explicit TCached(TDependsOn On) : Freshness_(On) {}

    /// True when the value was made for Linkage as it stands.
    template <class TModel>
    bool Fresh(const TModel& Linkage) const {
        return Value_ && Freshness_.Fresh(Linkage);
    }
    /// The value for Linkage as it stands: the one kept when it is fresh, else Make() (taken with the
    /// stamp the linkage had before Make ran).
    template <class TModel, class F>
    T& Get(const TModel& Linkage, F&& Make) {
        if (!Fresh(Linkage)) {
            TFreshness now = Freshness_;
            now.Made(Linkage);
            Value_.emplace(std::forward<F>(Make)());
            Freshness_ = now;
        }
        return *Value_;
    }
    /// Keeps Value as made for Linkage as it stands.
    template <class TModel>
    T& Set(const TModel& Linkage, T Value) {
        Value_.emplace(std::move(Value));
        Freshness_.Made(Linkage);
        return *Value_;
    }
    /// The value kept, fresh or not; null when none is.
    T* Peek() { return Value_ ? &*Value_ : nullptr; }
    const T* Peek() const { return Value_ ? &*Value_ : nullptr; }
    /// Lets the value go.
    void Reset() {
        Value_.reset();
        Freshness_.Forget();
    }

private:
    TFreshness Freshness_;
    std::optional<T> Value_;
};
