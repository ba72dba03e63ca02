/*
 * Carries out whole-page operations on a device page: pressing every Inquire, and saving,
 * comparing or loading its settings through the settings-file functions. Each settings operation
 * first asks SettingsUnavailable and turns a non-empty reason into a refused report. It then reads
 * or writes the device, sorts the rows into groups and builds from those groups the text the
 * operator is shown. LoadSettingsConfirmed runs LoadSettingsInto twice: first as a dry run whose
 * summary is put to the operator as a question, then for real only on yes.
 */
#include "app/page_actions.h"

#include <algorithm>
#include <vector>

#include "app/settings_file.h"
#include "modbus/exchange.h"
#include "modbus/result_code.h"
#include "pages/device_page.h"

namespace veltrano::app {
namespace {

// Puts `separator` only between items, never before the first: {"a","b"} with ", " gives "a, b",
// and an empty list gives "".
std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) s += (i ? separator : "") + items[i];
    return s;
}

// The || stops at the first failure, so `error` holds the reason from whichever check failed,
// either the read and parse or the fit to the page.
bool ReadFile(pages::DevicePage& page, const std::string& path, Settings* file, std::string* why) {
    std::string error;
    if (!ReadSettingsFile(path, file, &error) || !SettingsFitPage(*file, page, &error)) {
        *why = error + "\nNothing was written to the device.";
        return false;
    }
    return true;
}

// `ok` stays false and `changes` stays 0, so a refusal never counts as success or as a write.
SettingsReport Refused(const std::string& why) {
    SettingsReport r;
    r.refused = true;
    r.summary = why;
    return r;
}

std::string N(size_t n) { return std::to_string(n); }

}  // namespace

// A button shared by several rows is clicked only for the first of them, and rows with button 0
// are skipped. The progress text counts every row, so it can go from "row 1 of 5" straight to "row
// 3 of 5".
void InquireEveryRow(pages::DevicePage& page) {
    const auto rows = page.Rows();
    std::vector<int> pressed;
    for (size_t k = 0; k < rows.size(); ++k) {
        const int button = rows[k].inquire;
        if (!button || std::find(pressed.begin(), pressed.end(), button) != pressed.end()) continue;
        pressed.push_back(button);
        ReportProgress(page.link(), "row " + N(k + 1) + " of " + N(rows.size()));
        page.Click(button);
    }
}

// The checks run in this order and the first one that matches gives the reason, so a missing page
// is reported before the Real Time lock.
std::string SettingsUnavailable(const pages::DevicePage* page) {
    if (!page) return "No device page is showing.";
    if (page->RealTimeChecked()) return "Uncheck \"Real Time\" first: its buttons are locked while it runs.";
    if (SettingRows(*page).empty())
        return page->className() + " has no settings: no row with both an Inquire and a Set up.";
    return "";
}

SettingsReport SaveSettingsOf(pages::DevicePage* page, const std::string& path, const Ask& replace) {
    if (const std::string why = SettingsUnavailable(page); !why.empty()) return Refused(why);
    const Settings s = ReadSettings(*page);
    std::vector<std::string> failed;
    for (const SettingRow& r : s.rows)
        if (r.failed) failed.push_back(r.label + " (" + DescribeResult(r.result) + ")");
    SettingsReport report;
    // A file of nothing but failed marks would replace a good one for nothing.
    if (failed.size() == s.rows.size()) {
        // Here `refused` stays false: the device was read, but there is nothing worth writing.
        report.summary = "No row could be read; " + path + " was not written.\n" + Join(failed, "\n");
        return report;
    }
    // Failed marks would take the place of the values the old file holds.
    bool replacing = false;
    // The question is put only when a row failed, `path` is an existing regular file and a
    // `replace` is given. For example, 2 of 10 rows fail over an existing settings.json: on no,
    // SaveSettingsFile writes settings.new.json instead.
    if (SaveKeepsOldFile(path, s) && replace)
        replacing = replace(N(failed.size()) + " of " + N(s.rows.size()) + " rows could not be read:\n" +
                            Join(failed, "\n") + "\n\nReplace " + path +
                            ", losing the values it holds for them? No saves this result beside it, as " +
                            BesidePath(path) + ".");
    std::string error, target;
    // SaveSettingsFile picks the real target, either `path` or the path beside it, and reports it
    // through `target` even when the write fails.
    if (!SaveSettingsFile(path, s, replacing, &target, &error)) {
        report.summary = "Cannot write " + error;
        return report;
    }
    // A save with failed rows still writes a file, but reports ok as false.
    report.ok = failed.empty();
    report.summary = N(s.rows.size() - failed.size()) + " rows of " + s.page + " saved to " + target + ".";
    if (target != path) report.summary += "\n" + path + " was kept as it was.";
    if (!failed.empty()) report.summary += "\nNot read, saved as failed:\n" + Join(failed, "\n");
    return report;
}

SettingsReport CompareSettingsOf(pages::DevicePage* page, const std::string& path) {
    if (const std::string why = SettingsUnavailable(page); !why.empty()) return Refused(why);
    Settings file;
    std::string why;
    if (!ReadFile(*page, path, &file, &why)) return Refused(why);
    const Settings device = ReadSettings(*page);
    const auto differences = CompareSettings(file, device);
    SettingsReport report;
    // Starts true; only a row whose device read failed clears it. Differences between readable
    // values keep ok true.
    report.ok = true;
    std::vector<std::string> lines;
    for (const SettingDifference& d : differences) {
        if (d.deviceFailed) report.ok = false;
        std::string line = d.label + "  file " + d.fileText + ", device " +
                           (d.deviceFailed ? std::string("could not be read") : d.deviceText) + " " + d.unit;
        // Trims the line at both ends, for example the trailing space left by an empty unit, or
        // the leading spaces left by an empty label.
        const size_t first = line.find_first_not_of(" \t\n");
        lines.push_back(first == std::string::npos ? ""
                                                   : line.substr(first, line.find_last_not_of(" \t\n") - first + 1));
    }
    report.summary = differences.empty()
                         ? "The device holds what " + path + " holds."
                         : N(differences.size()) + " rows differ from " + path + ":\n" + Join(lines, "\n");
    // CompareSettings skips rows that failed in the file, so they are named here instead.
    if (const auto noValue = RowsWithoutValue(file); !noValue.empty())
        report.summary += "\nNot compared (no value in the file): " + Join(noValue, ", ");
    if (const auto reference = ReferenceRows(device); !reference.empty())
        report.summary += "\nNot compared (outputs and actions, kept for reference only): " + Join(reference, ", ");
    return report;
}

SettingsReport LoadSettingsInto(pages::DevicePage* page, const std::string& path, bool dryRun) {
    using Status = LoadResult::Status;
    if (const std::string why = SettingsUnavailable(page); !why.empty()) return Refused(why);
    Settings file;
    std::string why;
    if (!ReadFile(*page, path, &file, &why)) return Refused(why);
    const auto results = LoadSettings(*page, file, dryRun);
    std::vector<std::string> written, failed, unchanged, skipped, reference;
    // Written and WouldWrite share one list, so the same summary serves both the dry run and the
    // real load.
    for (const LoadResult& r : results) {
        const std::string row = r.label + " = " + r.text;
        switch (r.status) {
            case Status::Unchanged: unchanged.push_back(r.label); break;
            case Status::Written:
            case Status::WouldWrite: written.push_back(row); break;
            case Status::Failed: failed.push_back(row + ": " + r.message); break;
            case Status::NoValue: skipped.push_back(r.label); break;
            case Status::Reference: reference.push_back(r.label); break;
        }
    }
    SettingsReport report;
    report.ok = failed.empty();
    // In a dry run this counts the rows that would be written, which LoadSettingsConfirmed uses to
    // decide whether to ask at all.
    report.changes = static_cast<int>(written.size());
    std::string& s = report.summary;
    s = std::string(dryRun ? "Would write" : "Wrote") + " " + N(written.size()) + " rows, " + N(failed.size()) +
        " failed, " + N(unchanged.size()) + " already as in the file.";
    if (!written.empty()) s += std::string("\n\n") + (dryRun ? "Would write" : "Written") + ":\n" + Join(written, "\n");
    if (!failed.empty()) s += "\n\nNot written:\n" + Join(failed, "\n");
    if (!skipped.empty()) s += "\n\nSkipped (no value in the file): " + Join(skipped, ", ");
    if (!reference.empty()) s += "\n\nSkipped (outputs and actions, kept for reference only): " + Join(reference, ", ");
    return report;
}

SettingsReport LoadSettingsConfirmed(pages::DevicePage* page, const std::string& path, const Ask& confirm) {
    const SettingsReport preview = LoadSettingsInto(page, path, true);
    // When the preview was refused or nothing would change, the operator is never asked. The real
    // load below calls LoadSettings, which reads the device again, so it judges each row afresh.
    if (preview.refused || preview.changes == 0) return preview;
    if (!confirm(preview.summary + "\n\nWrite these rows to the device?"))
        return Refused("Nothing was written to the device.");
    return LoadSettingsInto(page, path, false);
}

}  // namespace veltrano::app
