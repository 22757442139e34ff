/*
 * Gives each error number a named int constant and lists, in one constexpr array, the localisation
 * key for every number that has display text. The numbers fall in two runs, 100 to 131 with no
 * gaps and 212 to 229 with gaps, while kNoError stands apart at -1 with no row. A number reaches
 * its text only through a row of kErrorCodeKeys. A new code therefore needs its constant and, if
 * it is to be shown, a row placed in code order.
 */
#pragma once

#include <array>
#include <string_view>

namespace corvane::fwupdate {

// The error codes that tasks and the controller report through GetErrorCode,
// each tied to the localisation key of its display text.
//
// The table is shared by the maker's whole family of updaters; this camera
// raises only some of them. The audio, codec, miracast and mass-storage codes
// stay because their numbers and texts are what logs, scripts and support
// staff already know across products.

// No error.
inline constexpr int kNoError = -1;

// Every number from 100 through 131 is used once, in order; the next constant jumps to 212,
// leaving 132 to 211 undefined in this header.
inline constexpr int kErrorNoEnabledUpdates = 100;
inline constexpr int kErrorOldFirmware = 101;
// Codes 102 to 108 share the AudioCodec prefix and 109 to 121 the AudioDevice prefix.
inline constexpr int kErrorAudioCodecDeviceNotAvailable = 102;
inline constexpr int kErrorAudioCodecSetDownloadModeFail = 103;
inline constexpr int kErrorAudioCodecSendSizeInfoFail = 104;
inline constexpr int kErrorAudioCodecSendSizeImageFail = 105;
inline constexpr int kErrorAudioCodecVerifyImageFail = 106;
inline constexpr int kErrorAudioCodecResetDeviceFail = 107;
inline constexpr int kErrorAudioCodecWaitForDeviceFail = 108;
inline constexpr int kErrorAudioDeviceNotAvailable = 109;
inline constexpr int kErrorAudioDeviceSetDfuModeFail = 110;
inline constexpr int kErrorAudioDeviceWaitDfuDeviceFail = 111;
inline constexpr int kErrorAudioDeviceQueryDfuVersionFail = 112;
inline constexpr int kErrorAudioDeviceEraseFlashFail = 113;
inline constexpr int kErrorAudioDeviceResetDeviceFail = 114;
inline constexpr int kErrorAudioDeviceSendSizeInfoFail = 115;
inline constexpr int kErrorAudioDeviceSendImageFail = 116;
inline constexpr int kErrorAudioDeviceSetDownloadModeFail = 117;
// The image transfer in download mode; shares its text with 116.
inline constexpr int kErrorAudioDeviceDownloadModeSendImageFail = 118;
inline constexpr int kErrorAudioDeviceVerifyDataFail = 119;
inline constexpr int kErrorAudioDeviceReenableAudioHidModeFail = 120;
inline constexpr int kErrorAudioDeviceWaitAudioHidDeviceFail = 121;
inline constexpr int kErrorImageNotAvailable = 122;
inline constexpr int kErrorImageReadFail = 123;
// Codes 124 to 127 carry the VideoDevice prefix and 128 to 130 the VideoEepromDevice prefix; like
// each audio group, each starts with its not-available code.
inline constexpr int kErrorVideoDeviceNotAvailable = 124;
inline constexpr int kErrorVideoDeviceInitFail = 125;
inline constexpr int kErrorVideoDeviceSendDataFail = 126;
inline constexpr int kErrorVideoDeviceFinalizeFail = 127;
inline constexpr int kErrorVideoEepromDeviceNotAvailable = 128;
inline constexpr int kErrorVideoEepromDeviceInvalidData = 129;
inline constexpr int kErrorVideoEepromDeviceSendDataFail = 130;
inline constexpr int kErrorMultipleDeviceFail = 131;
// From 212 most constants use the kUpdateError prefix, and their keys use IDS_UPDATE_ERROR; 223,
// 226, 227 and 229 keep kError.
inline constexpr int kUpdateErrorMiracastDeviceNotAvailable = 212;
inline constexpr int kUpdateErrorMassStorageDeviceNotAvailable = 213;
inline constexpr int kUpdateErrorFailedDeviceModeChange = 214;
inline constexpr int kUpdateErrorSetMassStorageModeFail = 215;
inline constexpr int kUpdateErrorSearchMassStorageDriveFail = 216;
inline constexpr int kUpdateErrorMassStorageWriteFail = 217;
inline constexpr int kUpdateErrorPowerLevel = 218;
inline constexpr int kUpdateErrorUpdateCheckFail = 219;
inline constexpr int kUpdateErrorVersionInfoReadError = 220;
// 221 and 222 are not defined; the key for 223, IDS_HOST_BATTERY_LEVEL, is the only one in the
// table without ERROR in it.
inline constexpr int kErrorHostBatteryLevel = 223;
// Reported by a miracast task whose update may succeed when tried again; it
// has no text of its own.
inline constexpr int kErrorMiracastRetryable = 226;
// 224 and 225 are unused too, and 226 above has no row, so the rows jump from 223 to 227.
inline constexpr int kErrorTargetDeviceVersionMismatch = 227;
inline constexpr int kUpdateErrorSendImageAuthenticationError = 228;
// The camera did not come back from its restart within the run's wait.
inline constexpr int kErrorCameraNotBack = 229;

// A row of kErrorCodeKeys, whose element type and count of 45 std::array deduces from the
// initialisers, so adding a row needs no other edit to the array. Most keys are IDS_ plus the
// constant's name in capitals split at each word, but some run words together, as AUDIOHID,
// POWERLEVEL and VERSIONINFO.
struct ErrorCodeKey {
    // One of the constants above; no row holds kNoError.
    int code;
    // Views a string literal, so copying a row copies no text and the view stays valid for the
    // whole program.
    std::string_view key;
};

// Every code that has a display text, with its localisation key, in code order.
inline constexpr std::array kErrorCodeKeys{
    ErrorCodeKey{kErrorNoEnabledUpdates, "IDS_ERROR_NO_ENABLED_UPDATES"},
    ErrorCodeKey{kErrorOldFirmware, "IDS_ERROR_OLD_FIRMWARE"},
    ErrorCodeKey{kErrorAudioCodecDeviceNotAvailable, "IDS_ERROR_AUDIO_CODEC_DEVICE_NOT_AVAILABLE"},
    ErrorCodeKey{kErrorAudioCodecSetDownloadModeFail, "IDS_ERROR_AUDIO_CODEC_SET_DOWNLOAD_MODE_FAIL"},
    ErrorCodeKey{kErrorAudioCodecSendSizeInfoFail, "IDS_ERROR_AUDIO_CODEC_SEND_SIZE_INFO_FAIL"},
    ErrorCodeKey{kErrorAudioCodecSendSizeImageFail, "IDS_ERROR_AUDIO_CODEC_SEND_SIZE_IMAGE_FAIL"},
    ErrorCodeKey{kErrorAudioCodecVerifyImageFail, "IDS_ERROR_AUDIO_CODEC_VERIFY_IMAGE_FAIL"},
    ErrorCodeKey{kErrorAudioCodecResetDeviceFail, "IDS_ERROR_AUDIO_CODEC_RESET_DEVICE_FAIL"},
    ErrorCodeKey{kErrorAudioCodecWaitForDeviceFail, "IDS_ERROR_AUDIO_CODEC_WAIT_FOR_DEVICE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceNotAvailable, "IDS_ERROR_AUDIO_DEVICE_NOT_AVAILABLE"},
    ErrorCodeKey{kErrorAudioDeviceSetDfuModeFail, "IDS_ERROR_AUDIO_DEVICE_SET_DFU_MODE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceWaitDfuDeviceFail, "IDS_ERROR_AUDIO_DEVICE_WAIT_DFU_DEVICE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceQueryDfuVersionFail, "IDS_ERROR_AUDIO_DEVICE_QUERY_DFU_VERSION_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceEraseFlashFail, "IDS_ERROR_AUDIO_DEVICE_ERASE_FLASH_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceResetDeviceFail, "IDS_ERROR_AUDIO_DEVICE_RESET_DEVICE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceSendSizeInfoFail, "IDS_ERROR_AUDIO_DEVICE_SEND_SIZE_INFO_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceSendImageFail, "IDS_ERROR_AUDIO_DEVICE_SEND_IMAGE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceSetDownloadModeFail, "IDS_ERROR_AUDIO_DEVICE_SET_DOWNLOAD_MODE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceDownloadModeSendImageFail, "IDS_ERROR_AUDIO_DEVICE_SEND_IMAGE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceVerifyDataFail, "IDS_ERROR_AUDIO_DEVICE_VERIFY_DATA_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceReenableAudioHidModeFail, "IDS_ERROR_AUDIO_DEVICE_REENABLE_AUDIOHID_MODE_FAIL"},
    ErrorCodeKey{kErrorAudioDeviceWaitAudioHidDeviceFail, "IDS_ERROR_AUDIO_DEVICE_WAIT_AUDIOHID_DEVICE_FAIL"},
    ErrorCodeKey{kErrorImageNotAvailable, "IDS_ERROR_IMAGE_NOT_AVAILABLE"},
    ErrorCodeKey{kErrorImageReadFail, "IDS_ERROR_IMAGE_READ_FAIL"},
    ErrorCodeKey{kErrorVideoDeviceNotAvailable, "IDS_ERROR_VIDEO_DEVICE_NOT_AVAILABLE"},
    ErrorCodeKey{kErrorVideoDeviceInitFail, "IDS_ERROR_VIDEO_DEVICE_INIT_FAIL"},
    ErrorCodeKey{kErrorVideoDeviceSendDataFail, "IDS_ERROR_VIDEO_DEVICE_SEND_DATA_FAIL"},
    ErrorCodeKey{kErrorVideoDeviceFinalizeFail, "IDS_ERROR_VIDEO_DEVICE_FINALIZE_FAIL"},
    ErrorCodeKey{kErrorVideoEepromDeviceNotAvailable, "IDS_ERROR_VIDEO_EEPROM_DEVICE_NOT_AVAILABLE"},
    ErrorCodeKey{kErrorVideoEepromDeviceInvalidData, "IDS_ERROR_VIDEO_EEPROM_DEVICE_INVALID_DATA"},
    ErrorCodeKey{kErrorVideoEepromDeviceSendDataFail, "IDS_ERROR_VIDEO_EEPROM_DEVICE_SEND_DATA_FAIL"},
    ErrorCodeKey{kErrorMultipleDeviceFail, "IDS_ERROR_MULTIPLE_DEVICE_FAIL"},
    ErrorCodeKey{kUpdateErrorMiracastDeviceNotAvailable, "IDS_UPDATE_ERROR_MIRACAST_DEVICE_NOT_AVAILABLE"},
    ErrorCodeKey{kUpdateErrorMassStorageDeviceNotAvailable, "IDS_UPDATE_ERROR_MASS_STORAGE_DEVICE_NOT_AVAILABLE"},
    ErrorCodeKey{kUpdateErrorFailedDeviceModeChange, "IDS_UPDATE_ERROR_FAILED_DEVICE_MODE_CHANGE"},
    ErrorCodeKey{kUpdateErrorSetMassStorageModeFail, "IDS_UPDATE_ERROR_SET_MASS_STORAGE_MODE_FAIL"},
    ErrorCodeKey{kUpdateErrorSearchMassStorageDriveFail, "IDS_UPDATE_ERROR_SEARCH_MASS_STORAGE_DRIVE_FAIL"},
    ErrorCodeKey{kUpdateErrorMassStorageWriteFail, "IDS_UPDATE_ERROR_MASS_STORAGE_WRITE_FAIL"},
    ErrorCodeKey{kUpdateErrorPowerLevel, "IDS_UPDATE_ERROR_POWERLEVEL"},
    ErrorCodeKey{kUpdateErrorUpdateCheckFail, "IDS_UPDATE_ERROR_UPDATE_CHECK_FAIL"},
    ErrorCodeKey{kUpdateErrorVersionInfoReadError, "IDS_UPDATE_ERROR_VERSIONINFO_READ_ERROR"},
    ErrorCodeKey{kErrorHostBatteryLevel, "IDS_HOST_BATTERY_LEVEL"},
    ErrorCodeKey{kErrorTargetDeviceVersionMismatch, "IDS_ERROR_TARGET_DEVICE_VERSION_MISMATCH"},
    ErrorCodeKey{kUpdateErrorSendImageAuthenticationError, "IDS_UPDATE_ERROR_SEND_IMAGE_AUTHENTICATION_ERROR"},
    ErrorCodeKey{kErrorCameraNotBack, "IDS_ERROR_CAMERA_NOT_BACK"},
};

} // namespace corvane::fwupdate
