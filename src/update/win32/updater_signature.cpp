#include "update/updater_signature.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>

#include "update/updater_plan.h"

namespace {

std::wstring widenAnsi(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1u, L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    }
    wide.resize(wide.size() - 1);
    return wide;
}

// The SHA-256 of the certificate that made the verified signature, in lower-case hex.
std::string signerCertificateSha256(HANDLE stateData) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    if (provider == nullptr) {
        return {};
    }
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr ||
        signer->pasCertChain[0].pCert == nullptr) {
        return {};
    }
    // The SHA-256 of the certificate's encoding. The system caches it as a property; where it
    // has not (Wine computes none), it is hashed here, which gives the same value.
    const CERT_CONTEXT* certificate = signer->pasCertChain[0].pCert;
    BYTE hash[32] = {};
    DWORD size = sizeof hash;
    if (!CertGetCertificateContextProperty(certificate, CERT_SHA256_HASH_PROP_ID, hash, &size) ||
        size != sizeof hash) {
        size = sizeof hash;
        if (!CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, certificate->pbCertEncoded,
                                   certificate->cbCertEncoded, hash, &size) ||
            size != sizeof hash) {
            return {};
        }
    }
    std::string hex;
    for (const BYTE b : hash) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

}  // namespace

void HeldUpdaterFile::release() {
    if (handle != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle));
        handle = nullptr;
    }
}

UpdaterVerdict openVerifiedUpdater(const std::string& path, const std::string& publisherSha256,
                                   HeldUpdaterFile& held) {
    held.release();
    const std::string pin = normalisedPublisherPin(publisherSha256);
    if (pin.empty()) {
        return UpdaterVerdict::noPublisher;
    }
    // Shared for reading only: no writer, no rename and no delete until the start has returned.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return UpdaterVerdict::unreadable;
    }
    held.handle = file;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        held.release();
        return UpdaterVerdict::unreadable;
    }

    const std::wstring widePath = widenAnsi(path);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = widePath.c_str();
    fileInfo.hFile = file;   // the held file itself is what is checked
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    // No network from inside a click: only what the system has cached.
    trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &trust);
    UpdaterVerdict verdict = UpdaterVerdict::notSigned;
    if (status == ERROR_SUCCESS) {
        verdict = signerCertificateSha256(trust.hWVTStateData) == pin ? UpdaterVerdict::verified
                                                                       : UpdaterVerdict::otherPublisher;
    }
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &trust);
    if (verdict != UpdaterVerdict::verified) {
        held.release();
    }
    return verdict;
}
