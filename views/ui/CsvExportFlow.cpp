/*
 * Runs the "Export..." flow. A save dialog from the Prompter picks the file and its type, and the
 * name is then made to fit that type. If that changed the name to one that already exists, the
 * user is asked again before it is replaced. The file is checked against the input files and then
 * written either as CSV or as a map file. For CSV, recordTexts fills one record per grid record
 * from the model's cell texts; a map file is written from the grid and the store. Every refusal or
 * failure returns an empty outcome, and success returns the path with a status-bar line that
 * counts the trips written.
 */
#include "views/ui/CsvExportFlow.h"

#include "common/OutputFile.h"
#include "common/ui/LocaleFormats.h"
#include "common/ui/Prompter.h"
#include "views/CsvExport.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/MapFileExport.h"

#include <QDir>

#include <algorithm>

namespace kilvar {

namespace {

QString pathText(const std::filesystem::path& path)
{
    // The path as the user reads it, with the platform's separators, for example backslashes on
    // Windows.
    return QDir::toNativeSeparators(QString::fromStdString(path.string()));
}

// The texts of a grid record as the grid shows them.
void recordTexts(const DetailTripsModel& model, std::size_t index, CsvRecord& record)
{
    // index is a record index into grid().rows, not a display row, so the file follows record
    // order whatever way the grid is sorted.
    const DetailTripRow& row = model.grid().rows[index];
    const auto cell = [&](int column) { return model.cellText(index, column).toStdString(); };
    record.id = row.id;
    record.carId = row.carId;
    record.work = row.work;
    record.distance = cell(DetailTripsModel::MilesColumn);
    record.startDateTime = cell(DetailTripsModel::StartTimeColumn);
    record.endDateTime = cell(DetailTripsModel::EndTimeColumn);
    // The grid says "Private" where a private trip's addresses are hidden; the file leaves them
    // empty, as kilvar-tool csv does (the stored texts of those cells are empty).
    record.startAddress = model.storedText(index, DetailTripsModel::StartAddressColumn);
    record.endAddress = model.storedText(index, DetailTripsModel::EndAddressColumn);
    record.comment = cell(DetailTripsModel::CommentColumn);
}

// A map file leaves the private trips out.
std::size_t trackCount(const DetailTripsGrid& grid)
{
    // Counts the rows that are not hidden, so the status line reports the tracks the map file
    // holds rather than the grid's record count.
    return static_cast<std::size_t>(std::count_if(grid.rows.begin(), grid.rows.end(),
                                                  [](const DetailTripRow& row) { return !row.hidden; }));
}

}  // namespace

ExportOutcome exportListedTrips(const DetailTripsModel& model, const DownloadManager& store,
                                Prompter& prompter, const std::filesystem::path& folder,
                                std::span<const std::pair<std::string, std::filesystem::path>> inputs)
{
    const std::optional<Prompter::SavedFile> chosen = prompter.saveFileOfType(
        {QStringLiteral("Save Report Log As..."), pathText(folder), QStringLiteral("Kilvar Log Report Log.csv"),
         exportFileTypes(), QString()});
    // A cancelled dialog or an empty name ends the flow with an empty outcome, which tells the
    // caller that nothing was written.
    if (!chosen || chosen->path.isEmpty())
        return {};
    const std::filesystem::path asked = chosen->path.toStdString();
    const std::optional<MapFormat> mapFormat = chosenMapFormat(*chosen);
    // file differs from asked only when the name did not fit the chosen type; the replace question
    // below depends on that difference.
    const std::filesystem::path file = mapFormat ? mapFileName(asked, *mapFormat) : csvFileName(asked);
    // The dialog asked about the name it showed; a file under the changed name is not replaced
    // without a question either.
    std::error_code error;
    // Only a changed name needs asking here. exists with an error_code gives false when the check
    // itself fails, so such a file is treated as absent.
    if (file != asked && std::filesystem::exists(file, error) &&
        prompter.warning(pathText(file) + QStringLiteral(" already exists.\nDo you want to replace it?"),
                         Prompter::Question::YesNo) != Prompter::Answer::Yes)
        return {};
    // outputOverInput gives a message when file would overwrite one of the inputs and an empty
    // string otherwise; the message is shown as it stands.
    if (const std::string refused = outputOverInput(file, inputs); !refused.empty()) {
        prompter.error(QString::fromStdString(refused));
        return {};
    }
    // writeCsvFile gets the record count and a callback that fills a record by its index, with
    // numbers formatted for the model's locale.
    const Status written =
        mapFormat ? writeListedTracks(*mapFormat, file, model.grid(), store)
                  : writeCsvFile(
                        file, model.recordCount(),
                        [&model](std::size_t index, CsvRecord& record) { recordTexts(model, index, record); },
                        numberFormatOf(model.locale()));
    if (!written) {
        prompter.error(QStringLiteral("Unable to save file: ") + pathText(file));
        return {};
    }
    const QString kind = !mapFormat                     ? QStringLiteral("CSV")
                         : *mapFormat == MapFormat::gpx ? QStringLiteral("GPX")
                                                        : QStringLiteral("KML");
    // The count matches what was written: visible rows for a map file, all records for CSV. For
    // example, one CSV record gives "Exported 1 trip as CSV to ...".
    const std::size_t trips = mapFormat ? trackCount(model.grid()) : model.recordCount();
    return {file,
            QStringLiteral("Exported %1 %2 as %3 to %4")
                .arg(trips)
                .arg(trips == 1 ? QStringLiteral("trip") : QStringLiteral("trips"), kind, pathText(file))};
}

}  // namespace kilvar
