// The GUIDs by which a host reaches all built-in profiles; docs/profiles.md describes them.
#pragma once

#include <zelto/classes.h>

// For IZDEnumProfilesView. The sets overlap, and the "complete" one has few hardware variants.
ZELTO_GUID(kZDCompleteSet, F6FC48E5, 3BA1, 42CB, A940, E374179A3D84);
ZELTO_GUID(kZDDevicesAndHardwareSet, DE98ECE5, 6D19, 48A3, 9CEE, DF186C57E0F8);
ZELTO_GUID(kZDGradesSet, 1E9B46E5, 365F, 4818, A013, 4168A87B3CE1);
ZELTO_GUID(kZDDevicesSet, 1A784A54, 4413, 45D6, ABE2, F92D86F9E509);
ZELTO_GUID(kZDNvidiaSet, 36503648, 6B1F, 4951, BE45, D32D639B99C9);
ZELTO_GUID(kZDIntelSet, 1846E614, B608, 4687, A6B4, 89759C163657);
ZELTO_GUID(kZDAtiSet, 316E3DFE, 5956, 4954, BBB4, EFDBBAF18D45);
ZELTO_GUID(kZDMftSet, 5870940A, 36F4, 4397, ADD0, 1C6049338A87);

// For CreateProfile. The encoding sink's default:
ZELTO_CLSID(kZDStandardProfile, 50000004);
// The two that are in no set:
ZELTO_CLSID(kZDAppleIPod15Profile, 6000000C);
ZELTO_CLSID(kZDMftAppleIPod40Profile, E0000008);
