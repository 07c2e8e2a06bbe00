// The renderer's 23 C entry points, for code that links the library directly (tests and
// benchmarks); the program itself reaches them only by name at run time.
#pragma once

extern "C" {
int init_MBR(char* database);
int init_rename_MBR(char* database, char* renames, char* clones);
int write_MBR(char* text);
int flush_MBR();
int read_MBR(short* buffer, int wanted);
int readtype_MBR(void* buffer, int wanted, int type);
void close_MBR();
void reset_MBR();
int lastError_MBR();
int lastErrorStr_MBR(char* buffer, int size);
void setNoError_MBR(int flag);
int getNoError_MBR();
void setFreq_MBR(int frequency);
int getFreq_MBR();
void setVolumeRatio_MBR(float ratio);
float getVolumeRatio_MBR();
int getVersion_MBR(char* buffer, int size);
int getDatabaseInfo_MBR(char* buffer, int size, int index);
void setParser_MBR(void* parser);
void* init_Phone(char* name, float milliseconds);
void reset_Phone(void* phone);
void close_Phone(void* phone);
void appendf0_Phone(void* phone, float percent, float hertz);
}
