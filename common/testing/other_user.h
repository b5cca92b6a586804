#pragma once
// A user of the test's own, for what root is not held to: ulimit -u (which counts
// every process of the user) and files the user may not write.

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// A user id that no account names and no process runs as.
inline uid_t unusedUid()
{
    for (uid_t uid = 61000; uid < 65000; ++uid) {
        if (::getpwuid(uid))
            continue;
        bool taken = false;
        if (DIR* proc = ::opendir("/proc")) {
            while (const dirent* e = ::readdir(proc)) {
                struct stat st {};
                if (e->d_name[0] >= '1' && e->d_name[0] <= '9' &&
                    ::stat((std::string("/proc/") + e->d_name).c_str(), &st) == 0 && st.st_uid == uid) {
                    taken = true;
                    break;
                }
            }
            ::closedir(proc);
        }
        if (!taken)
            return uid;
    }
    return 65534;
}

// The start of a command line that runs what follows as that user, with no groups.
inline std::string asUnusedUserPrefix()
{
    const std::string id = std::to_string(unusedUid());
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}
