// The motion setting of a linkage: which motion moves it and what a step does at a bind, and the one
// table of the words that name each value, which every text form of the setting uses (stmtool's options,
// its JSON and the messages that list the choices).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// What the motion step does when a stage's circles do not meet (a bind): leave the joints where they
/// are and let the rods stretch, refuse the step, or turn the crank the other way.
enum class TBindPolicy : uint8_t { Stretch = 0, Halt = 1, Reverse = 2 };

/// Which motion moves the linkage: the fixed crank, coupler, rocker and closing-chain stages, or the
/// general placement of any linkage of pin joints, rods and guides.
enum class TMotionType : uint8_t { FourBarStages = 0, General = 1 };

/// A value of a setting and the word that names it.
template <class T>
struct TSettingName {
    T Value;
    std::string_view Name;
};

/// Every bind policy with its word, in the order the choices are listed.
inline constexpr std::array<TSettingName<TBindPolicy>, 3> kBindPolicyNames{{
    {TBindPolicy::Stretch, "stretch"},
    {TBindPolicy::Halt, "halt"},
    {TBindPolicy::Reverse, "reverse"},
}};

/// Every motion type with its word, in the order the choices are listed.
inline constexpr std::array<TSettingName<TMotionType>, 2> kMotionTypeNames{{
    {TMotionType::FourBarStages, "fourbar"},
    {TMotionType::General, "general"},
}};

/// True when Names holds the values 0, 1, 2, ... in that order, each once: every value the file codec
/// stores has one word.
template <class T, size_t N>
constexpr bool NamesEveryValueInOrder(const std::array<TSettingName<T>, N>& Names) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(Names[i].Value) != i || Names[i].Name.empty()) return false;
    return true;
}
static_assert(NamesEveryValueInOrder(kBindPolicyNames));
static_assert(NamesEveryValueInOrder(kMotionTypeNames));

/// The word of Value in Names; empty for a value the table does not hold.
template <class T, size_t N>
constexpr std::string_view SettingName(const std::array<TSettingName<T>, N>& Names, T Value) {
    for (const TSettingName<T>& n : Names)
        if (n.Value == Value) return n.Name;
    return {};
}

/// The value Word names in Names, exactly as written (letter case counts), or nothing.
template <class T, size_t N>
constexpr std::optional<T> SettingNamed(const std::array<TSettingName<T>, N>& Names, std::string_view Word) {
    for (const TSettingName<T>& n : Names)
        if (n.Name == Word) return n.Value;
    return std::nullopt;
}

constexpr std::string_view BindPolicyName(TBindPolicy Policy) { return SettingName(kBindPolicyNames, Policy); }
constexpr std::string_view MotionTypeName(TMotionType Type) { return SettingName(kMotionTypeNames, Type); }
constexpr std::optional<TBindPolicy> BindPolicyNamed(std::string_view Word) {
    return SettingNamed(kBindPolicyNames, Word);
}
constexpr std::optional<TMotionType> MotionTypeNamed(std::string_view Word) {
    return SettingNamed(kMotionTypeNames, Word);
}

/// The words of Names as a message lists the choices, each in double quotes when Quoted: "stretch, halt
/// or reverse", "\"fourbar\" or \"general\"".
template <class T, size_t N>
std::string SettingChoices(const std::array<TSettingName<T>, N>& Names, bool Quoted) {
    std::string list;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) list += i + 1 == N ? " or " : ", ";
        if (Quoted) list += '"';
        list += Names[i].Name;
        if (Quoted) list += '"';
    }
    return list;
}
