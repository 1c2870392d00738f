// Ids of the resource library that the setup engine looks up.
#pragma once

#define IDD_MAIN_BACKGROUND 244
#define IDD_PROMPT_BACKGROUND 245
#define IDD_PROMPT_BOX 3014
#define IDD_UNINSTALL_SPLASH 115

#define IDC_PROMPT_FORCE_CLOSE 3015
#define IDC_PROMPT_TEXT 3016
#define IDC_PROMPT_IMAGE 3017
#define IDC_PROMPT_TITLE 3018

#define IDI_SETUP 128
#define IDP_PROMPT_BACKGROUND 254
#define IDP_PROMPT_IMAGE 294
