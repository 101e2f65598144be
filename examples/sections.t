/table
/total
/start+7
