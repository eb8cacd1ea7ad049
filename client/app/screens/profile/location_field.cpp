/*
 * Shows a LocationChoice in a form row and runs one picker at a time, handing the picker's result
 * to the owner's action.
 */
#include "screens/profile/location_field.h"

#include "core/ui.h"
#include "screens/profile/location_picker_screen.h"

#include <QPointer>

LocationField::LocationField(Ui &ui, LocationChoice choice, Action action, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_choice(std::move(choice))
    , m_action(std::move(action))
{
}

void LocationField::setChoice(const LocationChoice &choice)
{
    if (choice == m_choice) return;
    m_choice = choice;
    Q_EMIT choiceChanged();
}

void LocationField::open() { pick(); }

QCoro::Task<> LocationField::pick()
{
    // A double tap must not stack two pickers.
    if (m_picking) co_return;
    m_picking = true;
    Q_EMIT pickingChanged();
    const QPointer self{this};
    const QVariant result = co_await m_ui.push(new LocationPickerScreen(m_ui, m_choice));
    // The field may be deleted while the picker is open; then nothing more is touched.
    if (!self) co_return;
    m_picking = false;
    Q_EMIT pickingChanged();
    // Back pops without a value, so only a real choice reaches the action.
    if (result.metaType() == QMetaType::fromType<LocationChoice>() && m_action) m_action(result.value<LocationChoice>());
}
