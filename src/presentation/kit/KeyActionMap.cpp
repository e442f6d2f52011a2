/*
 * Finds actions by searching the list in the order they were added, so when two share a key the
 * earlier one wins. handleKey normalises the modifiers before the lookup, while trigger goes by
 * name alone.
 */
#include "KeyActionMap.h"

namespace kavro {

KeyActionMap::KeyActionMap(QObject* parent) : QObject(parent) {}

void KeyActionMap::add(QString name, QList<QKeySequence> keys, std::function<void()> handler, bool autoRepeat) {
    m_actions.append({std::move(name), std::move(keys), std::move(handler), autoRepeat});
}

QVariantList KeyActionMap::actionList() const {
    QVariantList list;
    for (const Action& a : m_actions) {
        QStringList keys;
        for (const QKeySequence& k : a.keys)
            keys << k.toString(QKeySequence::PortableText);
        list.append(QVariantMap{{QStringLiteral("name"), a.name},
                                {QStringLiteral("keys"), keys},
                                {QStringLiteral("autoRepeat"), a.autoRepeat}});
    }
    return list;
}

const KeyActionMap::Action* KeyActionMap::find(const QKeyCombination& combination) const {
    for (const Action& a : m_actions) {
        for (const QKeySequence& k : a.keys) {
            // One press is compared at a time, so a sequence of several strokes such as "Ctrl+K,
            // Ctrl+C" never matches.
            if (k.count() == 1 && k[0] == combination)
                return &a;
        }
    }
    return nullptr;
}

bool KeyActionMap::handleKey(int key, int modifiers, bool isAutoRepeat) {
    // The keypad is not a different key for the user; Shift is part of symbols like "?".
    auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    const Action* action = find(QKeyCombination(mods, Qt::Key(key)));
    // The exact match goes first, so a binding for Shift+Left beats plain Left. Only without one
    // is Shift dropped, which lets "?" typed with Shift find an action bound to "?".
    if (!action && (mods & Qt::ShiftModifier))
        action = find(QKeyCombination(mods & ~Qt::ShiftModifier, Qt::Key(key)));
    if (!action)
        return false;
    if (isAutoRepeat && !action->autoRepeat)
        return true;
    if (action->handler) {
        // Copy: the handler may change the map.
        const auto handler = action->handler;
        handler();
    }
    return true;
}

bool KeyActionMap::trigger(const QString& name) {
    for (const Action& a : m_actions) {
        // An entry without a handler is passed over here, whereas handleKey still consumes its
        // key.
        if (a.name == name && a.handler) {
            const auto handler = a.handler;
            handler();
            return true;
        }
    }
    return false;
}

}  // namespace kavro
