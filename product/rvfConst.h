// The program's fixed names: the product, the settings key, the program
// file, the words that address a running instance, and the texts the
// program keeps in one place because several units share them. Every layer
// may read them; they depend on nothing.
#pragma once

// The product's name as people read it.
inline constexpr char ProductName[] = "Ruvo for Wave File";
// Below the user's "Software" branch.
inline constexpr char SettingsKeyName[] = "Korvane\\ruvowf";
// The program file; the settings file takes its name from it.
inline constexpr char ProgramFileName[] = "ruvowf";
// The service a second start hands its file to, and the one topic it uses.
inline constexpr char DdeServiceName[] = "ruvowf";
inline constexpr char DdeTopicName[] = "Open";

// The single-instance lock's name.
inline constexpr char InstanceLockName[] = "ruvowf";
// Defaults of the help and information settings.
inline constexpr char DefaultHelpFile[] = "ruvowf.HLP";
inline constexpr char DefaultHelpWeb[] = "https://korvane.example/ruvowf/help.html";
inline constexpr char DefaultInfoAddress[] = "https://korvane.example/ruvowf/";
// The right-click verb for WAV files and the menu folder of the shortcut.
inline constexpr char ShellVerbName[] = "Open_Ruvo_for_Wave_File";
inline constexpr char StartMenuFolderName[] = "Korvane";
