// What the leak checker of a sanitized build lets pass: memory that a library outside the program
// loses by itself, which no code of ours holds or could give back. Each line names the library and
// says why. Included by the one file of each executable that holds its main(), so that every
// process of a sanitized build, another user's too, reads the list without a file of the checkout.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_LEAK_CHECKED 1
#endif
#endif

#ifdef VANTREL_LEAK_CHECKED
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return
        // fontconfig keeps parts of its configuration and font cache for the whole process; run by
        // a user whose cache folder is new, some of them are no longer pointed to when it ends.
        "leak:libfontconfig.so\n"
        // libdbus reads the address of a session bus from a program it starts for the display
        // (autolaunch), and loses the buffer it read into where that program is not there.
        "leak:libdbus-1.so\n";
}
#endif
