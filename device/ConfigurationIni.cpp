/*
 * Writes a Configuration as an INI file with [Logger], [WorkSchedule] and numbered [CarN] and
 * [ExceptionDayN] sections, and reads such a file back with checks that follow the car editor and
 * the logger's limits. Reading runs from raw bytes through configurationFromFileText, which
 * decodes, refuses non-text and foreign files and adds duplicate faults, to configurationFromIni,
 * which reads each section through its own SectionReader. Every fault goes into one shared list
 * prefixed with its section name, and a configuration is returned only when that list ends empty.
 * Warnings note values that are changed or not fully stored.
 */
#include "device/ConfigurationIni.h"

#include "common/NumberText.h"
#include "common/TextEncoding.h"
#include "device/CarList.h"
#include "device/LoggerText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace kilvar {

namespace {

constexpr const char* loggerSection = "Logger";
constexpr const char* scheduleSection = "WorkSchedule";
constexpr const char* carPrefix = "Car";
constexpr const char* exceptionPrefix = "ExceptionDay";
// A file with more faults than these lists the first and counts the rest.
constexpr std::size_t listedFaults = 20;
constexpr std::size_t listedUnknownSections = 10;

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // Lowers only ASCII A to Z; other bytes, including UTF-8 sequences, pass unchanged, so names
    // compare case-insensitively in ASCII alone.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

bool sameWord(std::string_view a, std::string_view b)
{
    return lowerCase(a) == lowerCase(b);
}

std::size_t characterCount(std::string_view utf8)
{
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), which gives the number of
    // code points: "É" is two bytes but counts as one.
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string timeText(int hour, int minute)
{
    // Eight bytes hold "HH:MM" and its terminator; hour 9 and minute 5 give "09:05".
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%02d:%02d", hour, minute);
    return text.data();
}

bool allDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "9:00" or "09:00".
std::optional<std::pair<int, int>> parseTime(std::string_view text)
{
    const std::size_t colon = text.find(':');
    // The colon must sit at index 1 or 2 and be followed by exactly two characters: "9:00" and
    // "09:00" pass; "123:00", ":30" and "9:5" fail.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1);
    if (!allDigits(hours) || !allDigits(minutes))
        return std::nullopt;
    // Both parts are one or two digits by now, so the results are dereferenced without a check.
    const int hour = static_cast<int>(*parseWholeNumber(hours));
    const int minute = static_cast<int>(*parseWholeNumber(minutes));
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return std::pair{hour, minute};
}

// "on 09:00-17:00".
std::optional<ScheduleEntry> parseScheduleDay(std::string_view text)
{
    // Splits at the first space; further spaces before the times are skipped, but the times
    // themselves may hold none, as parseTime needs an exact length.
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    const std::string_view word = text.substr(0, blank);
    std::string_view times = text.substr(blank + 1);
    while (!times.empty() && times.front() == ' ')
        times.remove_prefix(1);
    const std::size_t dash = times.find('-');
    // The word may be "on" or "off" in any case: "ON 9:00-17:30" gives use 1, from 9:00 to 17:30.
    if ((!sameWord(word, "on") && !sameWord(word, "off")) || dash == std::string_view::npos)
        return std::nullopt;
    const auto start = parseTime(times.substr(0, dash));
    const auto end = parseTime(times.substr(dash + 1));
    if (!start || !end)
        return std::nullopt;
    return ScheduleEntry{static_cast<std::uint8_t>(sameWord(word, "on") ? 1 : 0),
                         static_cast<std::uint8_t>(start->first), static_cast<std::uint8_t>(start->second),
                         static_cast<std::uint8_t>(end->first), static_cast<std::uint8_t>(end->second)};
}

// Reads the keys of one section, noting every fault with the section's name.
class SectionReader {
public:
    SectionReader(const IniFile& ini, std::string section, std::vector<std::string>& errors)
        : ini_(ini), section_(std::move(section)), errors_(errors)
    {}

    const std::string& name() const { return section_; }
    bool faultless() const { return faults_ == 0; }

    void fail(const std::string& text)
    {
        errors_.push_back("[" + section_ + "] " + text);
        ++faults_;
    }

    // Only an absent key fails; a key with an empty value is returned as an empty string.
    std::optional<std::string> required(const char* key)
    {
        if (!ini_.keyExists(section_, key)) {
            fail(std::string(key) + " is missing");
            return std::nullopt;
        }
        return ini_.readString(section_, key, "");
    }

    // Never fails: an absent key reads as empty, and the value checks decide.
    std::string optional(const char* key) const { return ini_.readString(section_, key, ""); }

    std::optional<int> number(const char* key, int lowest, int highest)
    {
        const std::optional<std::string> text = required(key);
        if (!text)
            return std::nullopt;
        const auto value = parseWholeNumber(*text);
        // Both bounds are inclusive. A missing key was already reported by required, so it is not
        // reported twice.
        if (!value || *value < lowest || *value > highest) {
            fail(std::string(key) + " must be a whole number from " + std::to_string(lowest) + " to " +
                 std::to_string(highest));
            return std::nullopt;
        }
        return static_cast<int>(*value);
    }

    // A car number as the car editor gives them: 1 to 255, in decimal digits only ("0x10" and "+7"
    // would read as numbers the person did not mean).
    std::optional<int> carNumber(const char* key)
    {
        const std::optional<std::string> text = required(key);
        if (!text)
            return std::nullopt;
        // Up to three decimal digits only, so "0x10", "+7" and " 7" fail while "007" reads as 7;
        // the range check then keeps 1 to 255.
        const auto value =
            allDigits(*text) && !text->empty() && text->size() <= 3 ? parseWholeNumber(*text) : std::nullopt;
        if (!value || *value < 1 || *value > largestCarId) {
            fail(std::string(key) + " must be a car number from 1 to " + std::to_string(largestCarId) +
                 ", written in decimal digits");
            return std::nullopt;
        }
        return static_cast<int>(*value);
    }

    // Fails on a character the logger cannot store; true when the text may be written.
    bool storable(const char* key, std::string_view text)
    {
        if (const std::optional<std::string> problem = loggerTextProblem(key, text)) {
            fail(*problem);
            return false;
        }
        return true;
    }

    // Compared case-insensitively, so "timezone" passes for "TimeZone"; each unknown key is its
    // own fault.
    void rejectUnknownKeys(std::initializer_list<const char*> known)
    {
        for (const std::string& key : ini_.keyNames(section_))
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return sameWord(key, k); }))
                fail("unknown key " + key);
    }

    void limitLength(const char* key, const std::string& value, std::size_t limit)
    {
        if (characterCount(value) > limit)
            fail(std::string(key) + " must have at most " + std::to_string(limit) + " characters");
    }

private:
    const IniFile& ini_;
    std::string section_;
    std::vector<std::string>& errors_;
    // errors_ is the caller's list, shared by every reader of one file, while faults_ counts only
    // this section's faults, so faultless speaks for this section alone.
    int faults_ = 0;
};

std::optional<int> sectionNumber(std::string_view name, std::string_view prefix)
{
    // The prefix may be in any case and must be followed by one to four digits without a leading
    // zero: "Car12" and "car3" give 12 and 3, while "Car", "Car01" and "Car12345" give nothing.
    if (name.size() <= prefix.size() || !sameWord(name.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    if (!allDigits(digits) || digits.front() == '0' || digits.size() > 4)
        return std::nullopt;
    return static_cast<int>(*parseWholeNumber(digits));
}

void checkNumbering(const std::map<int, std::string>& sections, const char* prefix,
                    std::vector<std::string>& errors)
{
    // The map is ordered by number, so sections {1, 2, 4} report "[Car3] is missing". Only the
    // first gap is reported.
    int expected = 1;
    for (const auto& [number, name] : sections) {
        if (number != expected) {
            errors.push_back("[" + std::string(prefix) + std::to_string(expected) +
                             "] is missing: " + prefix + " sections are numbered 1, 2, 3 ... without gaps");
            return;
        }
        ++expected;
    }
}

void readLogger(const IniFile& ini, Configuration& configuration, std::vector<std::string>& errors)
{
    SectionReader section(ini, loggerSection, errors);
    // A bad value leaves the Configuration default in place, but its fault is recorded, so the
    // file is still refused.
    section.rejectUnknownKeys({"TimeZone", "DontLogPersonalMiles"});
    if (const auto offset = section.number("TimeZone", -12, 12))
        configuration.gmtOffset = *offset;
    if (const auto noPersonal = section.number("DontLogPersonalMiles", 0, 1))
        configuration.noPersonalLogging = *noPersonal == 1;
}

void readSchedule(const IniFile& ini, Configuration& configuration, std::vector<std::string>& errors)
{
    SectionReader section(ini, scheduleSection, errors);
    section.rejectUnknownKeys({"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
    // Every weekday is required; a day that is missing or unreadable keeps its default entry and
    // adds a fault.
    for (int day = 0; day < 7; ++day) {
        const std::string key(dayName(day));
        const std::optional<std::string> text = section.required(key.c_str());
        if (!text)
            continue;
        if (const std::optional<ScheduleEntry> entry = parseScheduleDay(*text))
            configuration.workWeek[static_cast<std::size_t>(day)] = *entry;
        else
            section.fail(key + " must read \"on\" or \"off\" and the hours, as in \"on 09:00-17:00\"");
    }
}

// Makes and models are kept in capitals, as the car editor keeps them.
std::string inCapitals(SectionReader& section, const char* key, const std::string& text,
                       std::vector<std::string>& warnings)
{
    // The warning shows both spellings, so the user sees what the logger gets: "ford" is stored as
    // "FORD".
    std::string capitals = upperCaseCp1252(text);
    if (capitals != text)
        warnings.push_back("[" + section.name() + "] " + key + " " + text +
                           " is stored in capitals: " + capitals);
    return capitals;
}

std::optional<Car> readCar(SectionReader& section, std::vector<std::string>& warnings)
{
    // This section's reader is its own, so faultless below covers only this car's faults, unknown
    // keys included.
    section.rejectUnknownKeys({"Id", "Make", "Model", "VIN", "Mileage", "Unit"});
    const std::optional<int> id = section.carNumber("Id");
    std::string make(trimmedText(section.optional("Make")));
    std::string model(trimmedText(section.optional("Model")));
    const std::string vin(trimmedText(section.optional("VIN")));
    const std::string mileage(trimmedText(section.optional("Mileage")));
    // Unit alone is not trimmed, so "Km " fails the unit check.
    const std::string unit = section.optional("Unit");

    if (const std::optional<CarFieldProblem> problem = checkCarFields(make, model, mileage))
        section.fail(problem->message);
    // Capitals are applied only to text the logger can store, so a refused make gets no capitals
    // warning as well.
    if (section.storable("Make", make))
        make = inCapitals(section, "Make", make, warnings);
    if (section.storable("Model", model))
        model = inCapitals(section, "Model", model, warnings);
    section.storable("VIN", vin);
    // Make may have makeEditLength characters, one more than the logger keeps; the 21st is
    // accepted and makeCutText warns of it below.
    section.limitLength("Make", make, makeEditLength);
    section.limitLength("Model", model, modelEditLength);
    section.limitLength("VIN", vin, vinEditLength);
    // An underscore separates a car row's fields in the device profile, so a make holding one is
    // refused rather than changed.
    if (make.find('_') != std::string::npos)
        section.fail("Make must not hold \"_\"");
    // An empty mileage was already reported by checkCarFields, so only a given value is checked
    // here: at most seven digits, with no sign or separators.
    if (!mileage.empty() && (!allDigits(mileage) || mileage.size() > mileageEditDigits))
        section.fail("Mileage must be a whole number of up to " + std::to_string(mileageEditDigits) +
                     " digits");
    if (!sameWord(unit, "Miles") && !sameWord(unit, "Km"))
        section.fail("Unit must be Miles or Km");
    // A car is built only from a section without faults, which also makes the mileage non-empty
    // digits, so it is parsed without a check.
    if (!section.faultless() || !id)
        return std::nullopt;
    // Runs after the fault check, so only a make that is otherwise accepted gets the warning about
    // its 21st character.
    if (const std::optional<std::string> cut = makeCutText(make))
        warnings.push_back("[" + section.name() + "] " + *cut);
    // "Km" in any case gives useMiles 1; "Miles" gives 0.
    return Car{static_cast<std::uint8_t>(*id),
               make,
               model,
               vin,
               static_cast<std::uint32_t>(*parseWholeNumber(mileage)),
               static_cast<std::uint8_t>(sameWord(unit, "Km") ? 1 : 0)};
}

// Each car needs a number of its own.
void checkCarNumbers(const std::vector<Car>& cars, const std::vector<std::string>& sections,
                     std::vector<std::string>& errors)
{
    std::map<int, std::string> owners;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        // sections[i] is the section cars[i] came from, as both lists are filled together.
        // try_emplace keeps the first owner, so with Id 5 in [Car1], [Car3] and [Car4], [Car3] and
        // [Car4] are each reported against [Car1].
        const auto [owner, added] = owners.try_emplace(cars[i].id, sections[i]);
        if (!added)
            errors.push_back("[" + sections[i] + "] Id " + std::to_string(cars[i].id) + " is the Id of [" +
                             owner->second + "] already: each car needs a number of its own");
    }
}

std::optional<LocalExceptionInterval> readExceptionDay(SectionReader& section)
{
    section.rejectUnknownKeys({"Start", "End", "Description"});
    LocalExceptionInterval day;
    // Start and End are read alike. A missing key was already reported by required, so the format
    // fault is added only for text that is present but not a date.
    for (auto [key, target] : {std::pair{"Start", &day.start}, std::pair{"End", &day.end}}) {
        const std::optional<std::string> text = section.required(key);
        const std::optional<DateTime> value = text ? parseStoredDateTime(*text) : std::nullopt;
        if (text && !value)
            section.fail(std::string(key) + " must be a date and time such as 12/24/2013 8:00:00 AM");
        if (value)
            *target = *value;
    }
    // Description is optional, but when given it must be storable and fit
    // exceptionDescriptionLength characters.
    day.description = section.optional("Description");
    section.storable("Description", day.description);
    section.limitLength("Description", day.description, exceptionDescriptionLength);
    if (!section.faultless())
        return std::nullopt;
    return day;
}

// Only notConfiguration is set, with no errors and no configuration, so the caller can tell a
// foreign file from a faulty configuration.
ConfigurationFromIni notAConfiguration(std::string why)
{
    ConfigurationFromIni result;
    result.notConfiguration = std::move(why);
    return result;
}

}  // namespace

IniFile configurationToIni(const Configuration& configuration)
{
    IniFile ini;
    ini.writeInteger(loggerSection, "TimeZone", configuration.gmtOffset);
    ini.writeInteger(loggerSection, "DontLogPersonalMiles", configuration.noPersonalLogging ? 1 : 0);
    for (int day = 0; day < 7; ++day) {
        const ScheduleEntry& entry = configuration.workWeek[static_cast<std::size_t>(day)];
        // Writes "on 09:00-17:00" or "off ..." with two-digit hours, the form parseScheduleDay
        // reads back.
        ini.writeString(scheduleSection, dayName(day),
                        std::string(entry.use != 0 ? "on " : "off ") +
                            timeText(entry.startHour, entry.startMin) + "-" +
                            timeText(entry.endHour, entry.endMin));
    }
    // Cars go out in save order and are numbered from 1, so the selected car becomes [Car1];
    // reading the file back puts it first, where the default selectedCar of 0 selects it.
    const std::vector<Car> cars = carsInSaveOrder(configuration.cars, configuration.selectedCar);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const std::string section = carPrefix + std::to_string(i + 1);
        ini.writeInteger(section, "Id", cars[i].id);
        ini.writeString(section, "Make", cars[i].make);
        ini.writeString(section, "Model", cars[i].model);
        ini.writeString(section, "VIN", cars[i].VIN);
        ini.writeInteger(section, "Mileage", cars[i].millage);
        // useMiles 1 is written as "Km" and any other value as "Miles", as readCar reads them.
        ini.writeString(section, "Unit", cars[i].useMiles == 1 ? "Km" : "Miles");
    }
    for (std::size_t i = 0; i < configuration.exceptionDays.size(); ++i) {
        const LocalExceptionInterval& day = configuration.exceptionDays[i];
        const std::string section = exceptionPrefix + std::to_string(i + 1);
        ini.writeString(section, "Start", formatStoredDateTime(day.start));
        ini.writeString(section, "End", formatStoredDateTime(day.end));
        ini.writeString(section, "Description", day.description);
    }
    return ini;
}

ConfigurationFromIni configurationFromIni(const IniFile& ini)
{
    ConfigurationFromIni result;
    std::vector<std::string>& errors = result.errors;
    std::map<int, std::string> carSections;
    std::map<int, std::string> daySections;
    std::vector<std::string> unknownSections;
    // The maps order sections by number, so [Car10] is read after [Car2] whatever the file's
    // order.
    for (const std::string& name : ini.sectionNames()) {
        if (const auto number = sectionNumber(name, carPrefix))
            carSections[*number] = name;
        else if (const auto dayNumber = sectionNumber(name, exceptionPrefix))
            daySections[*dayNumber] = name;
        else if (!sameWord(name, loggerSection) && !sameWord(name, scheduleSection))
            unknownSections.push_back(name);
    }
    // A file that is not what it should be is told as such, before its sections are read one by one.
    for (std::size_t i = 0; i < unknownSections.size() && i < listedUnknownSections; ++i)
        errors.push_back("[" + unknownSections[i] + "] is not a section of a logger configuration");
    // With 13 unknown sections, the first 10 are named and one more line tells of 3 more.
    if (unknownSections.size() > listedUnknownSections)
        errors.push_back("... and " + std::to_string(unknownSections.size() - listedUnknownSections) +
                         " more sections that are not part of a logger configuration");
    // The counts are checked before any section is read, and any fault so far ends the reading, so
    // a foreign or oversized file gives only these messages.
    if (carSections.size() > maxCars)
        errors.push_back("The logger holds at most " + std::to_string(maxCars) + " cars; this list has " +
                         std::to_string(carSections.size()) + ".");
    if (daySections.size() > maxExceptions)
        errors.push_back(tooManyExceptionDaysText());
    if (!errors.empty())
        return result;
    // Gaps in the numbering are faults but do not stop the reading, so each section's own faults
    // are reported as well.
    checkNumbering(carSections, carPrefix, errors);
    checkNumbering(daySections, exceptionPrefix, errors);

    Configuration configuration;
    readLogger(ini, configuration, errors);
    readSchedule(ini, configuration, errors);
    std::vector<std::string> carSectionNames;
    for (const auto& [number, name] : carSections) {
        SectionReader section(ini, name, errors);
        if (std::optional<Car> car = readCar(section, result.warnings)) {
            configuration.cars.push_back(std::move(*car));
            carSectionNames.push_back(name);
        }
    }
    // Only cars that read without faults are compared, so a section with another fault is not
    // reported for its Id too.
    checkCarNumbers(configuration.cars, carSectionNames, errors);
    for (const auto& [number, name] : daySections) {
        SectionReader section(ini, name, errors);
        std::optional<LocalExceptionInterval> day = readExceptionDay(section);
        if (!day)
            continue;
        // The count before this day is added is its index among the accepted days, which
        // descriptionStoredOnLogger judges.
        if (!day->description.empty() && !descriptionStoredOnLogger(configuration.exceptionDays.size()))
            result.warnings.push_back("[" + name + "] the logger keeps descriptions for the first " +
                                      std::to_string(maxExceptionDescriptions) +
                                      " exception days only; this one is not stored");
        configuration.exceptionDays.push_back(std::move(*day));
    }
    // Warnings are returned even when errors refuse the configuration.
    if (errors.empty())
        result.configuration = std::move(configuration);
    return result;
}

ConfigurationFromIni configurationFromFileText(std::string_view bytes)
{
    const std::string text = decodeUtf8OrCp1252(bytes);
    const auto control = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab, CR and LF are allowed; any other byte below 0x20, or 0x7F, marks the file as not
        // text.
        return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
    };
    if (std::any_of(text.begin(), text.end(), control))
        return notAConfiguration("it is not a text file");
    std::vector<std::string> duplicates;
    const IniFile ini = IniFile::parse(text, &duplicates);
    const std::vector<std::string> sections = ini.sectionNames();
    // One recognised section is enough for the file to be checked in full; a file with none is
    // refused as a whole.
    const bool known = std::any_of(sections.begin(), sections.end(), [](const std::string& name) {
        return sameWord(name, loggerSection) || sameWord(name, scheduleSection) ||
               sectionNumber(name, carPrefix) || sectionNumber(name, exceptionPrefix);
    });
    if (!known)
        return notAConfiguration(
            "it has none of the sections [Logger], [WorkSchedule], [Car1] and [ExceptionDay1]");
    ConfigurationFromIni result = configurationFromIni(ini);
    std::vector<std::string> errors;
    errors.reserve(duplicates.size() + result.errors.size());
    // Duplicates are listed first, ahead of configurationFromIni's faults, as that function never
    // saw them.
    for (const std::string& name : duplicates)
        errors.push_back(name + " is written twice: each section and key may be written once");
    errors.insert(errors.end(), result.errors.begin(), result.errors.end());
    result.errors = std::move(errors);
    // configurationFromIni may have returned a configuration without knowing of the duplicates, so
    // it is dropped whenever any fault exists.
    if (!result.errors.empty())
        result.configuration.reset();
    // A file of many faults names the first and counts the rest.
    if (result.errors.size() > listedFaults) {
        // With 25 faults, 20 are kept and a 21st line reads "... and 5 more faults".
        const std::size_t more = result.errors.size() - listedFaults;
        result.errors.resize(listedFaults);
        result.errors.push_back("... and " + std::to_string(more) + " more faults");
    }
    return result;
}

}  // namespace kilvar
