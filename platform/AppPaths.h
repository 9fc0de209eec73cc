#pragma once
// The application folder and the lookup of files under it. Paths configured on
// Windows installations use '\' and whatever letter case the file system there
// ignored; both are accepted here.
#include <QString>

class AppPaths {
public:
    // The executable's folder with a trailing '/'.
    static QString AppDir();
    // Points AppDir at another folder for the duration of a test.
    static void SetAppDirForTests(const QString& dir);
    static void ResetAppDir();

    // '\' read as '/', repeated separators collapsed.
    static QString Normalize(const QString& path);

    // The existing file or folder the path names when its components are matched
    // without regard to case ("tsr/siparis.rpf" finds "Tsr/SIPARIS.RPF"). When part of
    // the path does not exist, the existing leading folders are given in their real
    // spelling and the rest as written, so the caller can create it there.
    static QString FindFile(const QString& path);

    // A path under AppDir (an absolute path stays where it is), normalized and looked
    // up with FindFile.
    static QString Resolve(const QString& relative);
    static QString AppFile(const QString& name) { return Resolve(name); }
};
