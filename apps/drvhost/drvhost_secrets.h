/* drvhost's texts that may hold a password, masked as the data server
 * masks its logs. */
#ifndef DRVHOST_SECRETS_H
#define DRVHOST_SECRETS_H

#ifdef __cplusplus
extern "C" {
#endif

/* TEXT with every secret it holds replaced by "****" (an open name's PWD=,
 * a command's PASSWORD ...), in memory the caller frees; NULL when there is
 * no memory for it. */
char *DrvhostMasked(const char *text);
/* A driver's message with the values of its password settings ("PWD=...")
 * masked, and no more: its words stay as the driver wrote them, "password"
 * among them; the driver masks a command it quotes. As DrvhostMasked
 * otherwise. */
char *DrvhostMaskedMessage(const char *text);

#ifdef __cplusplus
}
#endif

#endif
