// Texts of the resource library by their IDS_ names, each with its English default.
#pragma once

#include <string>

#include "classlib/classlib.h"
#include "res/resource_ids.h"

// Pairs a resource id with a fallback text. The library handle is not held here but in
// SetupState.stringModule, so all objects use one loaded library and creating many of them is
// cheap once it is loaded.
class CResString {
public:
    // Makes sure the library is loaded if it can be, but looks up no text yet; that happens in
    // GetText. The default is kept as a pointer, so it must outlive the object.
    CResString(int id, const wchar_t* defaultText);
    // Looks the text up anew on each call, through a buffer of 1000 characters, so a longer
    // library text is cut to 999. A lookup that yields nothing gives the default. The reference
    // points into this object and changes with the next call; Text() returns a copy because its
    // object is gone when it returns.
    const std::wstring& GetText();

private:
    int m_nId;
    // Not owned and never freed; nullptr is allowed and gives an empty text.
    const wchar_t* m_pDefault;
    // Holds the last result so that GetText can return a reference.
    std::wstring m_text;
};

// A text of the resource library: its IDS_ id and the English text shown
// when the library has none (nullptr: an empty text). The texts the program
// shows are named once, in namespace texts below; a text whose id is
// counted (a table of slides, say) is looked up as Text({id, default}).
struct TextEntry {
    // Two entries may share an id and then differ only when the library has no text for it.
    int id;
    // Only the pointer is stored. The entries below use string literals, which live as long as the
    // program; a default built at run time would have to be kept alive until the lookup is done.
    const wchar_t* defaultText;
};

// One lookup: the text of the resource library, else the default.
std::wstring Text(const TextEntry& text);

// Loads the resource library from the program's own folder (never from the
// search path, where a planted copy could stand in for it).
HINSTANCE LoadResourceLibrary();
// Loads the library for the texts unless they have it; a library that cannot
// be loaded is reported on standard output. Always 1.
int LoadResourceModule();

namespace texts {
// The texts the engine shows or writes.
inline constexpr TextEntry kProductName{IDS_PRODUCT_NAME, L"Vorlane"};
// Separate from SetupState.companyName, which comes from Setup.ini and has a shorter fallback of
// its own. Changing one does not change the other.
inline constexpr TextEntry kCompanyName{IDS_COMPANY_NAME, L"Pellwick Company"};
inline constexpr TextEntry kCompanyUrl{IDS_COMPANY_URL, L"https://www.pellwick.com/"};
inline constexpr TextEntry kUninstallNameSuffix{IDS_UNINSTALL_NAME_SUFFIX, L""};
inline constexpr TextEntry kDiskSpaceLow{IDS_DISK_SPACE_LOW, L"There is not enough disk space."};
// Neighbouring literals are joined without anything between them, so the blank at the end of a
// piece is what separates the words. The \n becomes a blank if the text is logged by an unattended
// run.
inline constexpr TextEntry kDiskSpaceUnknown{
    IDS_DISK_SPACE_UNKNOWN,
    L"Get disk space failed.\nYou do not have sufficient security privileges to install software on this "
    L"computer.Please contact your system administrator or log off and log-in again as an administrator."};
// A hex escape takes in every hex digit that follows. It ends here only because U is not one; a
// word starting with A to F or a digit would need a new literal after the escape.
inline constexpr TextEntry kRegistryCreateFailed{IDS_REGISTRY_CREATE_FAILED,
                                                 L"Error\xFF1AUnable to Create the registry information!"};
// FileMissingText puts the path in place of %s by plain replacement, not by formatting, so a
// percent sign in a path does no harm. A library text without %s shows no path at all.
inline constexpr TextEntry kFileMissing{IDS_FILE_MISSING, L"File :'%s' does not exist!"};
// Here too the U after the escape is what ends it.
inline constexpr TextEntry kRegistryQueryFailed{IDS_REGISTRY_QUERY_FAILED,
                                                L"Error\xFF1AUnable to query the registry information!"};
inline constexpr TextEntry kUninstallShortcut{IDS_UNINSTALL_SHORTCUT, L"Uninstall Vorlane 2025"};
inline constexpr TextEntry kNotAdministrator{
    IDS_NOT_ADMINISTRATOR,
    L"You do not have sufficient security privileges to install software on this computer.Please contact "
    L"your system administrator or log off and log-in again as an administrator."};
inline constexpr TextEntry kProductRunning{
    IDS_PRODUCT_RUNNING, L"Vorlane is running,please close the application and then try again."};
// Counterpart of kOther32BitInstalled with the two versions exchanged; a change of wording belongs
// in both.
inline constexpr TextEntry kOther64BitInstalled{
    IDS_OTHER_64BIT_INSTALLED,
    L"A 64-bit version of Vorlane 2025 has been installed , Please uninstall it before installing the "
    L"32-bit version."};
inline constexpr TextEntry kMsiInstallFailed{IDS_MSI_INSTALL_FAILED, L"Msi Install Failed!"};
inline constexpr TextEntry kUninstallFailed{IDS_UNINSTALL_FAILED, L"Failed to uninstall!"};
// If this is asked through ShowPrompt with a kind other than PROMPT_OK_ONLY, an unattended run
// answers Cancel and logs the text.
inline constexpr TextEntry kUninstallConfirm{
    IDS_UNINSTALL_CONFIRM,
    L"You are trying to uninstall Vorlane. Once the operation is determined to be irreversible, please "
    L"save the data properly. Are you sure to uninstall Vorlane?"};
// The same text as kProductTitle, with a default written without the space.
inline constexpr TextEntry kProductTitleJoined{IDS_PRODUCT_TITLE, L"Vorlane2025"};
// Shares its id with the entry above, so a text in the library replaces both. ReadSetupIniChecked
// takes the product name from the joined one.
inline constexpr TextEntry kProductTitle{IDS_PRODUCT_TITLE, L"Vorlane 2025"};
inline constexpr TextEntry kRegisterFailed{IDS_REGISTER_FAILED, L"Failed to Register,Please reinstall!"};
inline constexpr TextEntry kOleConverterName{IDS_OLE_CONVERTER_NAME, L"Office OLE Drawing Object Converter"};
inline constexpr TextEntry kSetupAlreadyRunning{
    IDS_SETUP_ALREADY_RUNNING,
    L"Another instance of this setup is already running. Please wait for the other instance to finish and "
    L"then try again."};
// Has the same default as kProductTitleJoined but an id of its own, so a title changed in the
// library does not change this text.
inline constexpr TextEntry kProductKeyName{IDS_PRODUCT_KEY_NAME, L"Vorlane2025"};
inline constexpr TextEntry kOther32BitInstalled{
    IDS_OTHER_32BIT_INSTALLED,
    L"A 32-bit version of Vorlane 2025 has been installed , Please uninstall it before installing the "
    L"64-bit version."};
inline constexpr TextEntry kNo64BitSystem{
    IDS_NO_64BIT_SYSTEM,
    L"The 64-bit version of Vorlane 2025 cannot be installed on a 32-bit operating system."};
inline constexpr TextEntry kPathInputError{IDS_PATH_INPUT_ERROR, L"Path input error, please input again."};
// The list names eight characters and leaves out the backslash, which separates folders. The quote
// among them is escaped, and the blank after it keeps it apart from the < of the next piece.
inline constexpr TextEntry kPathInvalidChars{
    IDS_PATH_INVALID_CHARS,
    L"Invalid characters in path name.\nThe following characters are not valid in path names: / : * ? \" "
    L"< > |"};
inline constexpr TextEntry kInstallFailed{IDS_INSTALL_FAILED, L"Failed to install,Please reinstall!"};
inline constexpr TextEntry kNetFrameworkMissing{
    IDS_NET_FRAMEWORK_MISSING,
    L"Microsoft .NET Framework 4.0 Client Package or greater needs to be installed for this installation "
    L"to continue."};
inline constexpr TextEntry kPaletteImportToolName{IDS_PALETTE_IMPORT_TOOL_NAME,
                                                  L"AutoCAD Tool Palettes Import Tool"};
inline constexpr TextEntry kWindowsTooOld{
    IDS_WINDOWS_TOO_OLD,
    L"The operating system version is too low, the software may not be installed normally.Please read the "
    L"system requirements in the software installation program."};
inline constexpr TextEntry kUninstallBeforeInstall{
    IDS_UNINSTALL_BEFORE_INSTALL,
    L"Vorlane 2025 has been installed. You need to uninstall it before installing this version. Do you "
    L"want to uninstall?"};
inline constexpr TextEntry kSignatureToolName{IDS_SIGNATURE_TOOL_NAME, L"Attach Digital Signatures"};
// The lookup returns %s untouched; whoever shows the text has to fill it in.
inline constexpr TextEntry kSystemFilesMissing{IDS_SYSTEM_FILES_MISSING,
                                               L"The System Lost Files %s ,The Software Cannot Start!"};
inline constexpr TextEntry kOk{IDS_OK, L"OK"};
inline constexpr TextEntry kCancel{IDS_CANCEL, L"Cancel"};
inline constexpr TextEntry kRetry{IDS_RETRY, L"Retry"};
inline constexpr TextEntry kForceClose{IDS_FORCE_CLOSE, L"Force closed"};
// Texts of the wizard pages.
inline constexpr TextEntry kFolderNotEmpty{
    IDS_FOLDER_NOT_EMPTY, L"%s is not empty. Are you sure you want to install to this position?"};
inline constexpr TextEntry kPathIsDriveRoot{
    IDS_PATH_IS_DRIVE_ROOT, L"The software is not installed on the disk root directory, please input again."};
inline constexpr TextEntry kStatusInstallingProduct{IDS_STATUS_INSTALLING_PRODUCT,
                                                    L"Insalling Vorlane and Help..."};
inline constexpr TextEntry kStatusInstallingCollaboration{IDS_STATUS_INSTALLING_COLLABORATION,
                                                          L"Installing Vorlane Colllbaration System..."};
inline constexpr TextEntry kStatusRegistering{
    IDS_STATUS_REGISTERING, L"Registering environment variables and writing registry information..."};
inline constexpr TextEntry kStatusUninstalling{IDS_STATUS_UNINSTALLING, L"Unstalling..."};
// The three exit questions differ only in the program they name, so a new wording has to be made
// in this one and the next two.
inline constexpr TextEntry kExitModifyConfirm{
    IDS_EXIT_MODIFY_CONFIRM,
    L"After exiting the modification program of Vorlane 2025, you will not be able to continue executing "
    L"this program. Are you sure to exit?"};
inline constexpr TextEntry kExitMaintenanceConfirm{
    IDS_EXIT_MAINTENANCE_CONFIRM,
    L"After exiting the installation and maintenance program of Vorlane 2025, you will not be able to "
    L"continue executing this program. Are you sure to exit?"};
inline constexpr TextEntry kExitInstallConfirm{
    IDS_EXIT_INSTALL_CONFIRM,
    L"After exiting the installation program of Vorlane 2025, you will not be able to continue executing "
    L"this program. Are you sure to exit?"};
inline constexpr TextEntry kStatusOverall{IDS_STATUS_OVERALL, L"Overall progress..."};
inline constexpr TextEntry kMaintenanceCaption{
    IDS_MAINTENANCE_CAPTION,
    L"Vorlane 2025 Maintenance Program allows you to modify, repair and uninstall the software."};
inline constexpr TextEntry kBack{IDS_BACK, L"Back"};
inline constexpr TextEntry kChoiceTitleModify{IDS_CHOICE_TITLE_MODIFY, L""};
inline constexpr TextEntry kChoiceTitleRepair{IDS_CHOICE_TITLE_REPAIR, L""};
inline constexpr TextEntry kChoiceTitleUninstall{IDS_CHOICE_TITLE_UNINSTALL, L""};
inline constexpr TextEntry kChoiceTextModify{IDS_CHOICE_TEXT_MODIFY, L"Modify Vorlane features"};
inline constexpr TextEntry kChoiceTextRepair{IDS_CHOICE_TEXT_REPAIR, L"Repair Vorlane 2025"};
inline constexpr TextEntry kChoiceTextUninstall{IDS_CHOICE_TEXT_UNINSTALL, L"Uninstall Vorlane 2025"};
// Written as escapes, the text does not depend on the encoding in which the source is read. Each
// escape ends at the next backslash or at the closing quote; a plain digit or a letter from A to F
// typed after one would become part of it.
inline constexpr TextEntry kEmailPlaceholder{
    IDS_EMAIL_PLACEHOLDER,
    L"\x8BF7\x8F93\x5165\x90AE\x7BB1\x5730\x5740\xFF0C\x4EC5\x4F5C\x8054\x7EDC\x7528\xFF0C\x9009\x586B"};
inline constexpr TextEntry kExit{IDS_EXIT, L"Exit"};
inline constexpr TextEntry kFinish{IDS_FINISH, L"Finish"};
inline constexpr TextEntry kInstall{IDS_INSTALL, L"Install"};
inline constexpr TextEntry kLicenseNotAgreed{IDS_LICENSE_NOT_AGREED,
                                             L"You must agree to the License Agreement before installing."};
inline constexpr TextEntry kNext{IDS_NEXT, L"Next"};
inline constexpr TextEntry kOptions{IDS_OPTIONS, L"Options"};
// Carries %s like kFileMissing, so a library text needs the placeholder as well for the inserted
// name to appear.
inline constexpr TextEntry kThankYou{IDS_THANK_YOU, L"Thank you for using %s"};
inline constexpr TextEntry kSelectInstallFolder{IDS_SELECT_INSTALL_FOLDER,
                                                L"Please  Select the installation Path."};
inline constexpr TextEntry kWorkspace2D{IDS_WORKSPACE_2D, L"2D Drafting"};
inline constexpr TextEntry kWorkspaceClassic{IDS_WORKSPACE_CLASSIC, L"Vorlane Classic"};
inline constexpr TextEntry kWorkspaceQuestion{IDS_WORKSPACE_QUESTION,
                                              L"Please select your favourite workspace"};
}  // namespace texts
