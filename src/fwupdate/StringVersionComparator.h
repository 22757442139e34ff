#pragma once

#include "fwupdate/Records.h"
#include "util/ClassicStof.h"

#include <stdexcept>
#include <string>

namespace corvane::fwupdate {

// Compares dotted version texts: `current` (the device's) with `target` (the
// image's); the result speaks about the target.
//
// Components of equal length compare as text (so equal-length digit strings
// order numerically), components of different length compare as numbers
// (9 < 10, 01 == 1), and a final remainder still holding '.' is read as a
// decimal fraction (2.0.0 == 2.0). A text that cannot be read as a number
// makes the relation Unknown.
template <typename Char>
class StringVersionComparator {
public:
    using String = std::basic_string<Char>;

    VersionRelation operator()(const String& current, const String& target) const
    {
        if (current == UnknownText() || current.empty() || target.empty())
            return VersionRelation::Unknown;
        try {
            return Compare(current, target);
        } catch (const std::invalid_argument&) {
            return VersionRelation::Unknown;
        } catch (const std::out_of_range&) {
            return VersionRelation::Unknown;
        }
    }

private:
    static const String& UnknownText()
    {
        static const String text = [] {
            const std::string narrow = "(unknown)";
            return String(narrow.begin(), narrow.end());
        }();
        return text;
    }

    static bool Less(const String& a, const String& b)
    {
        if (a.size() == b.size())
            return a.compare(b) < 0;
        return util::classic_stof(a) < util::classic_stof(b);
    }

    static VersionRelation Compare(const String& current, const String& target)
    {
        const Char dot = static_cast<Char>('.');
        String c = current;
        String t = target;
        typename String::size_type oc = 0;
        typename String::size_type ot = 0;
        auto pc = c.find(dot);
        auto pt = t.find(dot);
        for (;;) {
            const String cp = c.substr(0, pc);
            const String tp = t.substr(0, pt);
            // A component that decides is the verdict, even where the whole
            // remainders would compare the other way (9.3.114 vs 10.3.11).
            if (Less(tp, cp))
                return VersionRelation::TargetOlder;
            if (Less(cp, tp))
                return VersionRelation::TargetNewer;
            // A text without '.' is not advanced past: it stays whole.
            if (pc != String::npos) {
                oc += pc + 1;
                c = current.substr(oc);
            }
            if (pt != String::npos) {
                ot += pt + 1;
                t = target.substr(ot);
            }
            if (c.empty() || c.find(dot) == String::npos || t.empty() || t.find(dot) == String::npos)
                break;
            pc = c.find(dot);
            pt = t.find(dot);
        }
        if (Less(t, c))
            return VersionRelation::TargetOlder;
        if (Less(c, t))
            return VersionRelation::TargetNewer;
        return VersionRelation::TargetSame;
    }
};

} // namespace corvane::fwupdate
