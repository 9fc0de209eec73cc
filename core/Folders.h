#pragma once
// The application's sub-folders beside the executable. Each routine gives the folder
// with a trailing "/", creating it when it is missing. An existing folder is found
// whatever its letter case ("Export" serves for "EXPORT"), so installations copied
// from Windows keep working.
#include <QString>

// AppDir + name + "/"; an empty name gives AppDir itself and creates nothing. "\" in
// the name reads as "/".
QString AppSubFolder(const QString& name);

QString Fr3Folder();      // report layouts (program-wide name, "FR3")
QString FrfFolder();      // older report files (program-wide name, "FRF")
QString RprFolder();      // file-based SQL reports (program-wide name, "RPR")
QString RprTsrFolder();   // "RPRTSR": per-form report files of the report chooser
QString TsrFolder();      // "TSR": text layouts
QString DbSqlFolder();    // "DBSQL": setup-database scripts
QString OptFolder();      // "OPT": option lists of combo boxes
QString ExportFolder();   // "EXPORT": list and report exports
