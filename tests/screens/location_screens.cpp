// The place field (empty and chosen) and the place picker at each step, searching.

#include "screen_registry.h"

#include "core/ui.h"
#include "screens/profile/location_field.h"
#include "screens/profile/location_picker_screen.h"
#include "services/location_data.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

Ui &sharedUi()
{
    static auto *ui = new Ui;
    return *ui;
}

QVariantMap fields()
{
    LocationChoice chosen;
    chosen.country = u"Türkiye"_s;
    chosen.countryCode = u"TR"_s;
    chosen.city = u"İzmir"_s;
    chosen.district = u"Karşıyaka"_s;
    auto *empty = new LocationField(sharedUi(), {}, [](const LocationChoice &) {});
    auto *set = new LocationField(sharedUi(), chosen, [](const LocationChoice &) {});
    return {{u"empty"_s, QVariant::fromValue(empty)}, {u"chosen"_s, QVariant::fromValue(set)}};
}

QVariantMap picker(LocationChoice initial)
{
    return {{u"screen"_s, QVariant::fromValue(new LocationPickerScreen(sharedUi(), std::move(initial)))}};
}

LocationPickerScreen *screenOf(QObject *view) { return view->property("screen").value<LocationPickerScreen *>(); }

// The catalogue is read off the UI thread; the picture is taken once the screen has it.
LocationPickerScreen *loadedScreen(QObject *view)
{
    LocationPickerScreen *screen = screenOf(view);
    const QDeadlineTimer deadline(10000);
    while (!screen->loaded() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!screen->loaded()) std::fprintf(stderr, "the place catalogue did not load\n");
    return screen;
}

// Types into the search field as a member would, so that the field shows the text too.
void search(QObject *view, const QString &text)
{
    if (QObject *field = view->findChild<QObject *>(u"search"_s)) field->setProperty("text", text);
}

void pick(LocationPickerScreen *screen, const QString &code)
{
    if (auto country = screen->data()->countryByCode(code)) screen->pickCountry(*country);
}

const QUrl pickerView(u"qrc:/qt/qml/Tolami/app/screens/profile/LocationPickerScreenView.qml"_s);

const ScreenRegistration fieldStates{{
    .name = u"location-field"_s,
    .view = QUrl(u"qrc:/screens/qml/FieldFrame.qml"_s),
    .properties = fields,
    .size = {440, 180},
}};

// The picker in a phone-sized frame; `prepare` walks it to the step shown.
ScreenState pickerState(const QString &name, std::function<void(QObject *)> prepare, LocationChoice initial = {})
{
    return {
        .name = name,
        .view = pickerView,
        .properties = [initial] { return picker(initial); },
        .size = {460, 700},
        .prepare = std::move(prepare),
    };
}

LocationChoice germany()
{
    LocationChoice c;
    c.country = u"Almanya"_s;
    return c;
}

const ScreenRegistration countries{pickerState(
    u"location-picker-countries"_s,
    [](QObject *view) {
        loadedScreen(view);
        search(view, u"al"_s);
    },
    germany())};

const ScreenRegistration cities{pickerState(u"location-picker-cities"_s, [](QObject *view) {
    pick(loadedScreen(view), u"DE"_s);
    search(view, u"mü"_s);
})};

const ScreenRegistration provinces{pickerState(u"location-picker-provinces"_s, [](QObject *view) {
    pick(loadedScreen(view), u"TR"_s);
    search(view, u"iz"_s);
})};

const ScreenRegistration districts{pickerState(u"location-picker-districts"_s, [](QObject *view) {
    LocationPickerScreen *screen = loadedScreen(view);
    pick(screen, u"TR"_s);
    for (const Province &p : screen->data()->trProvinces)
        if (p.name == u"İzmir"_s) screen->pickProvince(p);
    search(view, u"ka"_s);
})};

// Folded letters are not searched for: the province list finds nothing.
const ScreenRegistration nothingFound{pickerState(u"location-picker-no-result"_s, [](QObject *view) {
    pick(loadedScreen(view), u"TR"_s);
    search(view, u"sanliurfa"_s);
})};

} // namespace
